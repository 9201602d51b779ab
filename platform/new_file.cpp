/*
 * Creates the file exclusively, writes until all bytes are out and checks the close; only a
 * failure after creation unlinks the path.
 */
#include "platform/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vdoc {

bool write_new_file(const std::string& path, const std::string& bytes, std::string& reason) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = errno == EEXIST ? "a file of that name exists already" : std::strerror(errno);
    return false;
  }
  int write_errno = 0;
  // A short write advances done and the rest is tried again; a zero return becomes EIO, since it
  // would otherwise loop for ever.
  for (size_t done = 0; done < bytes.size() && write_errno == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0)
      write_errno = EIO;
    else if (errno != EINTR)
      write_errno = errno;
  }
  const bool closed = ::close(fd) == 0;
  if (write_errno == 0 && closed) return true;
  // Read before unlink, which may change errno.
  reason = std::strerror(write_errno != 0 ? write_errno : errno);
  ::unlink(path.c_str());
  return false;
}

}  // namespace vdoc
