#include "platform/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "state/service_notice.h"

namespace vdoc {

namespace {

using Clock = std::chrono::steady_clock;

// A longer interval is kept as if it were this one: a ping sooner than asked
// is harmless, and the wait stays a count of milliseconds in an int.
constexpr uint64_t LONGEST_WATCHDOG_USEC = 24ull * 3600 * 1000000;

// A whole decimal number and nothing else.
bool parse_decimal(const char* text, uint64_t& out) {
  if (!text || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = value;
  return true;
}

// One datagram to the socket named in NOTIFY_SOCKET: a path, or '@' and an
// abstract name. Whether systemd reads it is not ours to wait for.
void service_notify(const std::string& message) {
  const char* name = std::getenv("NOTIFY_SOCKET");
  if (!name || (name[0] != '/' && name[0] != '@')) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t length = std::strlen(name);
  // A path keeps its terminating zero; an abstract name ('@' for the
  // leading zero byte) is exactly its bytes.
  if (length + (name[0] == '/') > sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, name, length);
  if (name[0] == '@') addr.sun_path[0] = '\0';
  const socklen_t addr_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (name[0] == '/'));
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), addr_length);
  close(fd);
}

// The watchdog interval in microseconds, 0 when there is none for us.
uint64_t service_watchdog_usec() {
  uint64_t usec = 0;
  if (!parse_decimal(std::getenv("WATCHDOG_USEC"), usec) || usec == 0 || usec == UINT64_MAX) return 0;
  // Set by whoever set the interval for the process it started: a child
  // that inherited the variables is not the one watched.
  const char* pid_text = std::getenv("WATCHDOG_PID");
  if (pid_text) {
    uint64_t pid = 0;
    if (!parse_decimal(pid_text, pid) || pid != static_cast<uint64_t>(getpid())) return 0;
  }
  return usec;
}

}  // namespace

void service_ready() {
  ServiceNotice& n = service_notice;
  const uint64_t usec = service_watchdog_usec();
  if (usec > 0) {
    // Twice per interval, so that a late wake-up is not taken for a hang.
    n.watchdog_every = std::chrono::microseconds(std::min(usec, LONGEST_WATCHDOG_USEC) / 2);
    n.watchdog_next = Clock::now();
  }
  service_notify("READY=1");
  service_watchdog();
}

void service_status(const std::string& text) {
  if (text == service_notice.last_status) return;
  service_notice.last_status = text;
  service_notify("STATUS=" + text);
}

int service_watchdog() {
  ServiceNotice& n = service_notice;
  if (n.watchdog_every == Clock::duration::zero()) return -1;
  const Clock::time_point now = Clock::now();
  if (now >= n.watchdog_next) {
    service_notify("WATCHDOG=1");
    n.watchdog_next = now + n.watchdog_every;
  }
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(n.watchdog_next - now).count());
}

void service_stopping() { service_notify("STOPPING=1"); }

}  // namespace vdoc
