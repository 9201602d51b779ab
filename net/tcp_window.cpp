#include "net/tcp_window.h"

// The kernel's own tcp_info, which has the peer's window (the C library's
// copy of the structure is older).
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace vdoc {

bool tcp_peer_window(int fd, uint32_t& bytes) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
      len < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
    return false;
  bytes = info.tcpi_snd_wnd;
  return true;
}

}  // namespace vdoc
