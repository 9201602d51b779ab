// A datagram socket standing in for systemd's notification socket, bound
// to a path or, for a name that starts with '@', to that abstract name.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

class NotifySocket {
 public:
  explicit NotifySocket(const std::string& name);
  ~NotifySocket();
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;
  bool bound() const { return bound_; }
  // The messages that arrive within timeout_ms, one string per datagram.
  std::vector<std::string> receive(int timeout_ms);

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// How many of the messages start with prefix.
int count_of(const std::vector<std::string>& messages, const std::string& prefix);

}  // namespace vdoc::test
