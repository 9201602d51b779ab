#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/file.h>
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
  return stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) != 0;
}

// Files the program creates: readable by all, writable by the owner alone,
// whatever the umask allows beyond that.
constexpr mode_t CREATED_MODE = 0644;

int open_fd(const char* path, int flags, std::string& reason) {
  const bool no_links = (flags & O_ACCMODE) != O_RDONLY && shared_folder(path);
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC | (no_links ? O_NOFOLLOW : 0), CREATED_MODE);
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

std::FILE* open_log(const char* path, std::string& reason, bool& locked) {
  locked = false;
  // Read as well as appended to: a line cut short by a full disk is found
  // by reading the file's end back.
  const int fd = open_fd(path, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK, reason);
  if (fd < 0 || !keep_regular(fd, reason)) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_nlink > 1) {
    // Rows appended here would also grow the file of the other name.
    reason = "the file has other hard links";
    ::close(fd);
    return nullptr;
  }
  int r;
  do r = flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    locked = errno == EWOULDBLOCK;
    reason = locked ? "another vdoc is writing this log" : std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return stream_of(fd, "a+", reason);
}

bool same_open_file(std::FILE* f, const char* path) {
  struct stat open_st {}, path_st {};
  if (fstat(fileno(f), &open_st) != 0) return true;  // cannot tell: keep writing
  if (stat(path, &path_st) != 0) return false;      // moved or deleted
  return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

long cut_partial_line(std::FILE* f) {
  const int fd = fileno(f);
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  // Back from the end to the last line feed: whatever follows it is the
  // start of a line that could not be written whole.
  constexpr long MAX_SCAN = 64 * 1024;  // far beyond the longest line
  char buf[4096];
  long end = st.st_size, keep = -1;
  while (keep < 0 && end > 0 && st.st_size - end < MAX_SCAN) {
    const long from = end > static_cast<long>(sizeof buf) ? end - static_cast<long>(sizeof buf) : 0;
    const ssize_t n = pread(fd, buf, end - from, from);
    if (n <= 0) return -1;
    for (ssize_t i = n; i-- > 0;)
      if (buf[i] == '\n') {
        keep = from + i + 1;
        break;
      }
    end = from;
  }
  if (keep < 0) {
    if (end > 0) return -1;  // no line feed near the end: not a line of ours
    keep = 0;
  }
  if (keep == st.st_size) return 0;
  int r;
  do r = ftruncate(fd, keep);
  while (r != 0 && errno == EINTR);
  return r == 0 ? st.st_size - keep : -1;
}

long write_whole(std::FILE* f, const char* data, long n, int& error) {
  const int fd = fileno(f);
  long done = 0;
  error = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w > 0) {
      done += w;
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      error = w < 0 ? errno : ENOSPC;
      break;
    }
  }
  return done;
}

std::FILE* open_capture(const char* path, std::string& reason) {
  // A FIFO is opened as it is: the capture waits for its reader.
  const int fd = open_fd(path, O_WRONLY | O_CREAT, reason);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1 && shared_folder(path)) {
    // Emptying it would empty the other name's file too, which someone
    // else may have linked here.
    reason = "a file with other hard links in a folder that other users may write to";
    ::close(fd);
    return nullptr;
  }
  if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return stream_of(fd, "wb", reason);
}

int create_new_file(const char* path, std::string& reason) {
  int fd;
  do fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, CREATED_MODE);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int e = errno;
    reason = std::strerror(e);
    errno = e;  // the caller tells a name taken (EEXIST) from other failures
  }
  return fd;
}

std::FILE* create_numbered_file(const std::string& stem, const char* ext, std::string& name, std::string& reason) {
  name = stem + ext;
  int fd = -1;
  std::string why;
  for (int n = 2; (fd = create_new_file(name.c_str(), why)) < 0 && errno == EEXIST && n < 1000; ++n)
    name = stem + "-" + std::to_string(n) + ext;
  if (fd < 0) {
    reason = name + ": " + why;
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    reason = name + ": " + std::strerror(errno);
    ::close(fd);
  }
  return f;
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
