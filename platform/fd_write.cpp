/*
 * Sends a buffer piece by piece, advancing past what each call took. The stall limit restarts with
 * each wait, so it bounds the time without progress, not the whole write.
 */
#include "platform/fd_write.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vdoc {

bool write_all(int fd, const uint8_t* data, size_t n, int stall_ms, bool socket) {
  while (n > 0) {
    const ssize_t w = socket ? ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, stall_ms) <= 0 || (p.revents & POLLOUT) == 0) return false;
    } else if (!(w < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

}  // namespace vdoc
