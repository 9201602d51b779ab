#include "support/net_peer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace vdoc::test {

namespace {

sockaddr_in local(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Whether nothing at all, not even a closing connection, holds the port.
bool port_unused(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = local(port);
  const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

}  // namespace

// From below the kernel's ephemeral range: a port inside it can be taken as
// the local end of an outgoing connection (tests beside this one make
// thousands a minute) between the moment it is found free and the moment
// the program under test binds it, which then fails with "address in use".
int free_tcp_port() {
  static std::mt19937 pick(std::random_device{}());
  static std::set<int> given;  // never the same port twice to one test program
  int low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  constexpr int FIRST = 10000;
  for (int tries = 0; low - FIRST >= 1000 && tries < 200; ++tries) {
    const int port = std::uniform_int_distribution<int>(FIRST, low - 1)(pick);
    if (!given.count(port) && port_unused(port)) {
      given.insert(port);
      return port;
    }
  }
  // No room below the range: one the kernel picks.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = local(0);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

int connect_local(int port, int wait_ms, int receive_buffer) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    const sockaddr_in a = local(port);
    // A port of the ephemeral range that nobody listens on can connect to
    // itself (the kernel picks it as the local port): that is no server.
    sockaddr_in me{};
    socklen_t len = sizeof me;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len) == 0 && ntohs(me.sin_port) != port)
      return fd;
    close(fd);
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Bytes read_until_closed(int fd, int timeout_ms) {
  Bytes got;
  uint8_t buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return got;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.insert(got.end(), buf, buf + n);
  }
}

int listen_local(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = local(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && listen(fd, 16) == 0) return fd;
  close(fd);
  return -1;
}

bool port_listening(int port) {
  // The kernel's socket table, not a connection: a probe would be a client.
  std::ifstream table("/proc/net/tcp");
  char want[16];
  std::snprintf(want, sizeof want, ":%04X", port);
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, want) == 0) return true;
  }
  return false;
}

}  // namespace vdoc::test
