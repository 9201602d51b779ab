/*
 * Binds a Unix datagram socket to a name and gathers what is sent to it. A failed bind shows only
 * in bound(), so ask that before relying on receive.
 */
#include "support/notify_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>

namespace vdoc::test {

NotifySocket::NotifySocket(const std::string& name) {
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof addr.sun_path) return;
  name.copy(addr.sun_path, name.size());
  socklen_t length = sizeof addr;
  if (name[0] == '@') {
    addr.sun_path[0] = '\0';
    // Every byte within the length belongs to an abstract name: for @ab it covers the zero byte, a
    // and b, but not the zeros after them.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  }
  bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&addr), length) == 0;
}

NotifySocket::~NotifySocket() { close(fd_); }

std::vector<std::string> NotifySocket::receive(int timeout_ms) {
  std::vector<std::string> got;
  // One deadline covers all messages: arrivals do not extend the wait, and the call returns only
  // when time runs out or poll fails.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
    char buf[1024];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n > 0) got.emplace_back(buf, static_cast<size_t>(n));
  }
}

int count_of(const std::vector<std::string>& messages, const std::string& prefix) {
  int n = 0;
  for (const std::string& m : messages) n += m.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace vdoc::test
