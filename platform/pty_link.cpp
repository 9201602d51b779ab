/*
 * Drives the master side of a pseudo-terminal like a serial line. After pty_open, each read or
 * write first looks whether a program holds the slave, and link.peer keeps the result so that the
 * next look can notice a new arrival. Without a peer, reads say so and writes count as sent.
 */
#include "platform/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vdoc {

namespace {

bool make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

bool pty_look_for_peer(PtyLink& link, bool keep_peer_writes) {
  // POLLHUP is reported even when no events are asked for; the zero timeout makes this a look, not
  // a wait.
  pollfd p{link.master, 0, 0};
  poll(&p, 1, 0);
  const bool peer = !(p.revents & POLLHUP);
  // Only the change from no peer to peer resets the line; flushing at each look would lose bytes
  // in transit.
  if (peer && !link.peer) {
    make_raw(link.master);
    tcflush(link.master, keep_peer_writes ? TCOFLUSH : TCIOFLUSH);
  }
  link.peer = peer;
  return peer;
}

bool pty_open(PtyLink& link, std::string& error) {
  link.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (link.master < 0 || grantpt(link.master) != 0 || unlockpt(link.master) != 0 ||
      ptsname_r(link.master, name, sizeof name) != 0 || !make_raw(link.master)) {
    // The message is built before pty_close, whose close() may change errno.
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    pty_close(link);
    return false;
  }
  link.slave = name;
  link.peer = false;
  return true;
}

long pty_read(PtyLink& link, uint8_t* buf, size_t len, int timeout_ms) {
  if (!pty_look_for_peer(link)) {
    // Nothing to read until a program opens the slave; look again soon.
    poll(nullptr, 0, timeout_ms < 100 ? timeout_ms : 100);
    return PTY_NO_PEER;
  }
  pollfd p{link.master, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return PTY_TIMEOUT;  // time out, or a signal
  // POLLIN is tested first, so bytes left by a peer that has gone are read before its absence is
  // reported.
  if (!(p.revents & POLLIN)) return (p.revents & POLLHUP) ? PTY_NO_PEER : PTY_TIMEOUT;
  const ssize_t n = ::read(link.master, buf, len);
  if (n > 0) return n;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return PTY_TIMEOUT;
  return errno == EIO ? PTY_NO_PEER : PTY_FAILED;
}

bool pty_write(PtyLink& link, const uint8_t* data, size_t n) {
  if (!pty_look_for_peer(link)) return true;
  size_t done = 0;
  while (done < n) {
    pollfd p{link.master, POLLOUT, 0};
    // The second starts afresh for each part written, so a slow reader that keeps taking bytes
    // loses none.
    if (poll(&p, 1, 1000) <= 0 || !(p.revents & POLLOUT)) return true;  // unread: dropped
    const ssize_t w = ::write(link.master, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno == EIO;  // the peer has just gone
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

void pty_close(PtyLink& link) {
  if (link.master >= 0) ::close(link.master);
  link.master = -1;
}

bool pty_make_link(const PtyLink& link, const std::string& path, std::string& error) {
  struct stat st {};
  // lstat looks at the link itself, so one whose target is gone is still found and removed;
  // symlink() fails on an existing path.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = path + " exists and is not a symbolic link";
      return false;
    }
    ::unlink(path.c_str());
  }
  if (symlink(link.slave.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vdoc
