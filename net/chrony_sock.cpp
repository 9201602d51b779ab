#include "net/chrony_sock.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vdoc {

namespace {

constexpr int SOCK_MAGIC = 0x534f434b;

// The datagram chronyd reads, field for field.
struct SockSample {
  timeval tv;     // system time of the sample
  double offset;  // s, true time minus system time at tv
  int pulse;      // 0: a time sample, not a bare pulse
  int leap;       // 0 none, 1 insert, 2 delete
  int pad;
  int magic;
};

bool fill_address(const std::string& path, sockaddr_un& a, std::string& error) {
  a = sockaddr_un{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) {
    error = path + ": too long for a socket path";
    return false;
  }
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

bool chrony_sock_open(ChronySock& s, const std::string& path, std::string& error) {
  sockaddr_un a;
  if (!fill_address(path, a, error)) return false;
  s.fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s.fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  s.path = path;
  return true;
}

bool chrony_sock_send(const ChronySock& s, const TimeSample& sample, std::string& error) {
  sockaddr_un a;
  if (!fill_address(s.path, a, error)) return false;
  const int64_t sec = sample.system_ns >= 0 ? sample.system_ns / 1000000000 : (sample.system_ns - 999999999) / 1000000000;
  const int64_t ns = sample.system_ns - sec * 1000000000;
  SockSample d{};
  d.tv.tv_sec = static_cast<time_t>(sec);
  d.tv.tv_usec = static_cast<suseconds_t>(ns / 1000);
  // The offset is taken at tv, which keeps only whole microseconds.
  const int64_t tv_ns = sec * 1000000000 + d.tv.tv_usec * 1000;
  d.offset = static_cast<double>(sample.utc_ns - tv_ns) / 1e9;
  d.pulse = 0;
  d.leap = sample.leap;
  d.magic = SOCK_MAGIC;
  // Sent to the path each time, so a chronyd that restarts gets the next one.
  if (sendto(s.fd, &d, sizeof d, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
      static_cast<ssize_t>(sizeof d))
    return true;
  const int code = errno;
  if (code == ENOENT || code == ECONNREFUSED)
    error = s.path + ": no chronyd listens there (refclock SOCK " + s.path + ")";
  else
    error = s.path + ": " + std::strerror(code);
  return false;
}

void chrony_sock_close(ChronySock& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.path.clear();
}

}  // namespace vdoc
