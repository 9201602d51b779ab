#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vdoc {

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "not a regular file (a directory)";
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(mode)) return "not a regular file (a character device)";
  if (S_ISBLK(mode)) return "not a regular file (a block device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

// open() says ENXIO for a FIFO that nobody reads and for a socket.
const char* fifo_or_socket(const char* path) {
  struct stat st {};
  return kind_of(stat(path, &st) == 0 ? st.st_mode : S_IFIFO);
}

// The folder that holds path's last name may be written by other users:
// anyone there can replace that name by a link between our look and our
// open, so links are not followed there.
bool shared_folder(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const std::string folder = slash ? std::string(path, slash == path ? 1 : slash - path) : ".";
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWOTH | S_ISVTX)) != 0;
}

int open_fd(const char* path, int flags, std::string& reason) {
  const bool no_links = (flags & O_ACCMODE) != O_RDONLY && shared_folder(path);
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC | (no_links ? O_NOFOLLOW : 0), 0666);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0) return fd;
  if (errno == ELOOP && no_links)
    reason = "a symbolic link in a folder that other users may write to";
  else if (errno == ENXIO)
    reason = fifo_or_socket(path);
  else
    reason = std::strerror(errno);
  return -1;
}

// Keeps fd when it is a regular file, back in blocking mode; closes it
// otherwise.
bool keep_regular(int fd, std::string& reason) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reason = kind_of(st.st_mode);
  } else {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return true;
    reason = std::strerror(errno);
  }
  ::close(fd);
  return false;
}

std::FILE* stream_of(int fd, const char* mode, std::string& reason) {
  std::FILE* f = fdopen(fd, mode);
  if (!f) {
    reason = std::strerror(errno);
    ::close(fd);
  }
  return f;
}

// Follows path's last name while it is a symbolic link, so that a link to
// a file not created yet names that file.
std::filesystem::path resolved(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = path;
  for (int i = 0; i < 40 && fs::is_symlink(p, ec); ++i) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  const fs::path canonical = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : canonical;
}

}  // namespace

std::FILE* open_append_regular(const char* path, std::string& reason) {
  const int fd = open_fd(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, reason);
  if (fd < 0 || !keep_regular(fd, reason)) return nullptr;
  return stream_of(fd, "a", reason);
}

std::FILE* open_capture(const char* path, std::string& reason) {
  // A FIFO is opened as it is: the capture waits for its reader.
  const int fd = open_fd(path, O_WRONLY | O_CREAT, reason);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return stream_of(fd, "wb", reason);
}

std::FILE* open_read_regular(const char* path, std::string& reason) {
  const int fd = open_fd(path, O_RDONLY | O_NONBLOCK, reason);
  if (fd < 0 || !keep_regular(fd, reason)) return nullptr;
  return stream_of(fd, "r", reason);
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return resolved(a) == resolved(b);
}

}  // namespace vdoc
