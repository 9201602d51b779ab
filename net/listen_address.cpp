/*
 * Turns a listen option's text into a numeric address and port, and back into text. The parser
 * lets inet_pton decide the address family and records it in the ipv6 flag; the other two
 * functions go by that flag, so a ListenAddress filled by hand must set it to match its host.
 */
#include "net/listen_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vdoc {

namespace {

bool parse_port(const std::string& text, uint16_t& port) {
  // Five characters at most keep the value within a long; the digit test below refuses the sign or
  // blanks that strtol would accept.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < 1 || v > 65535) return false;
  port = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

bool parse_listen_address(const std::string& text, ListenAddress& out, std::string& error) {
  out = ListenAddress{};
  if (text.empty()) return true;
  // The last colon splits, so "::1:9947" gives host "::1", while a lone "::1" becomes host ":"
  // with port 1 and is refused.
  const size_t colon = text.rfind(':');
  std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
  const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
  if (!parse_port(port, out.port)) {
    error = "\"" + port + "\" is not a port number from 1 to 65535";
    return false;
  }
  if (colon == std::string::npos) return true;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned char buffer[16];
  if (inet_pton(AF_INET, host.c_str(), buffer) == 1) {
    out.host = host;
  } else if (inet_pton(AF_INET6, host.c_str(), buffer) == 1) {
    out.host = host;
    out.ipv6 = true;
  } else {
    error = "\"" + host + "\" is not a numeric IPv4 or IPv6 address";
    return false;
  }
  return true;
}

std::string listen_text(const ListenAddress& a) {
  const std::string port = std::to_string(a.port);
  return a.ipv6 ? "[" + a.host + "]:" + port : a.host + ":" + port;
}

bool listens_everywhere(const ListenAddress& a) {
  unsigned char buffer[16] = {};
  const unsigned char zero[16] = {};
  // Comparing bytes accepts other spellings too, such as "0::0".
  if (a.ipv6) return inet_pton(AF_INET6, a.host.c_str(), buffer) == 1 && std::equal(buffer, buffer + 16, zero);
  return inet_pton(AF_INET, a.host.c_str(), buffer) == 1 && std::equal(buffer, buffer + 4, zero);
}

}  // namespace vdoc
