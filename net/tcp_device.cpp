#include "net/tcp_device.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/events.h"
#include "platform/fd_write.h"

namespace vdoc {

namespace {

constexpr int WRITE_STALL_MS = 1000;
// A server's message is a line or two; longer text is the receiver's data.
constexpr size_t SERVER_TEXT_MAX = 256;

bool plain_text(const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if ((b[i] < 0x20 || b[i] > 0x7E) && b[i] != '\r' && b[i] != '\n' && b[i] != '\t') return false;
  return true;
}  // a link that takes no byte for this long is given up

// Keepalive probes after 5 s of quiet, every 2 s, 3 unanswered: a dead peer
// shows within about 11 s. Unacknowledged commands give up after 10 s.
constexpr int KEEP_IDLE_S = 5, KEEP_INTERVAL_S = 2, KEEP_COUNT = 3;
constexpr unsigned USER_TIMEOUT_MS = 10000;

// ETIMEDOUT also covers a connection wait that ended without an answer, whether its time ran out
// or interrupt() cut it short.
std::string connect_error_text(int code) {
  switch (code) {
    case ECONNREFUSED: return "connection refused (nothing listens on that port: is ser2net running there?)";
    case ETIMEDOUT: return "no answer (connection timed out)";
    case EHOSTUNREACH: return "host unreachable";
    case ENETUNREACH: return "network unreachable";
    default: return std::strerror(code);
  }
}

// The results are not checked: where an option is refused, the connection still works with the
// system's default for it.
void set_link_options(int fd) {
  const int on = 1, idle = KEEP_IDLE_S, interval = KEEP_INTERVAL_S, count = KEEP_COUNT;
  const unsigned user_timeout = USER_TIMEOUT_MS;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, sizeof user_timeout);
  // Commands are small and go out at once.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

TcpDevice::TcpDevice(NetAddress address) : address_(std::move(address)) {
  // With -1 in both ends the polls leave the pipe out, and a wait ends only by the socket or its
  // timeout.
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

TcpDevice::~TcpDevice() {
  close();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

int TcpDevice::connect_to(std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address_.port);
  const int gai = getaddrinfo(address_.host.c_str(), port.c_str(), &hints, &found);
  if (gai != 0) {
    error = gai == EAI_NONAME || gai == EAI_NODATA ? "unknown host " + address_.host
                                                   : address_.host + ": " + gai_strerror(gai);
    return -1;
  }
  int fd = -1, why = 0;
  // Each address gets its own TCP_CONNECT_MS, and why keeps only the last failure. interrupt()'s
  // byte is not taken out here, so the waits for the remaining addresses end at once too.
  for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      why = errno;
      continue;
    }
    int result = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 ? 0 : errno;
    if (result == EINPROGRESS) {
      // Waits for the answer; interrupt() (the program is stopping) ends the wait.
      pollfd p[2] = {{fd, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
      const int ready = poll(p, wake_[0] >= 0 ? 2 : 1, TCP_CONNECT_MS);
      socklen_t len = sizeof result;
      // A wake-up alone leaves p[0].revents at 0 and counts as no answer. A writable socket only
      // means that the attempt is over; SO_ERROR tells how, with 0 for connected.
      if (ready <= 0 || (p[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
        result = ETIMEDOUT;
      else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &len) != 0)
        result = errno;
    }
    if (result != 0) {
      why = result;
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) error = connect_error_text(why);
  return fd;
}

bool TcpDevice::open(std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ >= 0) return true;
  }
  const int fd = connect_to(error);
  if (fd < 0) return false;
  set_link_options(fd);
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = fd;
  last_byte_ = std::chrono::steady_clock::now();
  fresh_ = true;
  text_.clear();
  pending_.clear();
  return true;
}

long TcpDevice::take_pending(uint8_t* buf, size_t len) {
  const size_t n = std::min(len, pending_.size());
  std::memcpy(buf, pending_.data(), n);
  pending_.erase(0, n);
  return static_cast<long>(n);
}

// The first bytes of a connection: held while they may be the server's text.
long TcpDevice::first_bytes(uint8_t* buf, size_t n, size_t len) {
  if (plain_text(buf, n) && text_.size() + n <= SERVER_TEXT_MAX) {
    text_.append(reinterpret_cast<const char*>(buf), n);
    return SERIAL_TIMEOUT;
  }
  fresh_ = false;
  pending_ = text_ + std::string(reinterpret_cast<const char*>(buf), n);
  text_.clear();
  return take_pending(buf, len);
}

void TcpDevice::interrupt() {
  const char c = 1;
  // The pipe does not block. A write that fails because it is full loses nothing, since a wake-up
  // is already pending.
  [[maybe_unused]] const ssize_t r = ::write(wake_[1], &c, 1);
}

long TcpDevice::read(uint8_t* buf, size_t len, int timeout_ms) {
  if (!pending_.empty()) return take_pending(buf, len);
  if (fd_ < 0) return SERIAL_LOST;
  // Silence longer than a receiver ever keeps is a dead link.
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_byte_);
  const int left = TCP_SILENCE_MS - static_cast<int>(quiet.count());
  if (left <= 0) return SERIAL_LOST;
  const bool silence_first = timeout_ms < 0 || left < timeout_ms;
  pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  const int r = poll(p, wake_[0] >= 0 ? 2 : 1, silence_first ? left : timeout_ms);
  if (r < 0) return errno == EINTR ? SERIAL_TIMEOUT : SERIAL_LOST;
  if (r == 0) return silence_first ? SERIAL_LOST : SERIAL_TIMEOUT;
  if (p[1].revents & POLLIN) {
    char drain[16];
    while (::read(wake_[0], drain, sizeof drain) > 0) {
    }
    return SERIAL_TIMEOUT;
  }
  const ssize_t n = ::recv(fd_, buf, len, MSG_DONTWAIT);
  if (n > 0) {
    last_byte_ = std::chrono::steady_clock::now();
    return fresh_ ? first_bytes(buf, static_cast<size_t>(n), len) : static_cast<long>(n);
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return SERIAL_TIMEOUT;
  // Closed by the far side, reset, or a keepalive that went unanswered; a
  // server that hung up after a text of its own has said why.
  if (!text_.empty()) {
    std::string said = text_;
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
    for (char& c : said)
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (said != said_) event_line("%s: the server says: %s", name().c_str(), said.c_str());
    said_ = said;
    text_.clear();
  }
  return SERIAL_LOST;
}

bool TcpDevice::write(const uint8_t* data, size_t n) {
  // Held until the last byte is out, so close() waits for a write in progress and the descriptor
  // number cannot be reused under it.
  std::lock_guard<std::mutex> lock(mu_);
  // Without a socket the link is down; the reader is reconnecting.
  return fd_ >= 0 && write_all(fd_, data, n, WRITE_STALL_MS, true);
}

void TcpDevice::close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

std::unique_ptr<SerialDevice> make_tcp_device(const std::string& host_port, std::string& error) {
  NetAddress a;
  if (!parse_net_address(host_port, "", 0, true, a, error)) return nullptr;
  return std::make_unique<TcpDevice>(a);
}

}  // namespace vdoc
