/*
 * Parses address texts and opens listening TCP sockets from them. The parser checks the port and
 * the brackets but not the host, which may be a name and is resolved only when net_listen calls
 * getaddrinfo. Hosts are held without brackets, and a colon inside one marks it as IPv6 when the
 * text is built again.
 */
#include "net/net_address.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vdoc {

namespace {

bool read_port(const std::string& text, uint16_t& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  if (v == 0 || v > 65535) return false;
  port = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

bool parse_net_address(const std::string& text, const char* default_host, uint16_t default_port, bool need_host,
                       NetAddress& out, std::string& error) {
  // Defaults go in first, so a bare port keeps the default host. A refused text can still leave
  // out changed.
  out.host = default_host;
  out.port = default_port;
  if (text.empty()) {
    if (!need_host) return true;
    error = "no address given (HOST:PORT)";
    return false;
  }
  std::string host, port;
  if (text[0] == '[') {
    const size_t close = text.find(']');
    // The closing bracket must be followed directly by a colon. In "[::1]:4947" it stands at index
    // 4, so the host is the 3 characters from index 1 and the port starts at index 6.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "'" + text + "' is not [ADDRESS]:PORT";
      return false;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      port = text;
    } else {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
  }
  if (!read_port(port, out.port)) {
    error = "'" + port + "' is not a port number (1 to 65535)";
    return false;
  }
  // A bare port such as "4947" passes here unless need_host is set; ":4947" and "[]:4947" are
  // refused either way, as their colon promises a host.
  if (host.empty() && (need_host || text.find(':') != std::string::npos)) {
    error = "'" + text + "' names no host (HOST:PORT)";
    return false;
  }
  if (!host.empty()) out.host = host;
  return true;
}

std::string net_address_text(const NetAddress& a) {
  const bool v6 = a.host.find(':') != std::string::npos;
  return (v6 ? "[" + a.host + "]" : a.host) + ":" + std::to_string(a.port);
}

bool net_address_is_wildcard(const NetAddress& a) {
  // Every spelling of the two: "::", "0::0", "0:0:0:0:0:0:0:0", ...
  unsigned char bytes[16] = {};
  const unsigned char zero[16] = {};
  // A host name fits neither family and gives false, without a lookup.
  if (inet_pton(AF_INET, a.host.c_str(), bytes) == 1) return std::memcmp(bytes, zero, 4) == 0;
  return inet_pton(AF_INET6, a.host.c_str(), bytes) == 1 && std::memcmp(bytes, zero, 16) == 0;
}

bool net_set_nonblocking(int fd) {
  // The present flags are read first so that setting O_NONBLOCK keeps the others.
  const int fl = fcntl(fd, F_GETFL);
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

int net_listen(const NetAddress& a, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(a.port);
  const int gai = getaddrinfo(a.host.c_str(), port.c_str(), &hints, &found);
  if (gai != 0) {
    error = net_address_text(a) + ": " + gai_strerror(gai);
    return -1;
  }
  int fd = -1;
  int why = 0;
  // A name may resolve to several addresses: they are tried in the resolver's order, and the first
  // that can be bound and listened on ends the loop. If none works, the reason reported is that of
  // the last attempt.
  for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      why = errno;
      continue;
    }
    // A restart may bind again at once while old connections linger.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // "::" listens for IPv6 only, as "0.0.0.0" does for IPv4 only.
    if (ai->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, 64) != 0) {
      // Saved before the close, which may change errno.
      why = errno;
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    const char* text = why == EADDRINUSE      ? "address already in use (another program listens there)"
                       : why == EADDRNOTAVAIL ? "not an address of this machine"
                       : why == EACCES        ? "permission denied (ports below 1024 need privileges)"
                                              : std::strerror(why);
    error = net_address_text(a) + ": " + text;
  }
  // The caller owns the descriptor and must close it.
  return fd;
}

}  // namespace vdoc
