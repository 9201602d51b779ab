// Where the status server listens: the value of /n, [ADDR:]PORT, checked
// before anything starts.
#pragma once
#include <cstdint>
#include <string>

namespace vdoc {

constexpr uint16_t STATUS_DEFAULT_PORT = 9947;

struct ListenAddress {
  std::string host = "127.0.0.1";  // numeric IPv4 or IPv6 address
  uint16_t port = STATUS_DEFAULT_PORT;
  bool ipv6 = false;
};

// Reads "", "PORT", "ADDR:PORT" or "[IPV6]:PORT". False with error filled
// when the text is not such an address.
bool parse_listen_address(const std::string& text, ListenAddress& out, std::string& error);

// "127.0.0.1:9947", "[::1]:9947": for messages and the server library.
std::string listen_text(const ListenAddress& a);

// True for 0.0.0.0 and :: (every interface).
bool listens_everywhere(const ListenAddress& a);

}  // namespace vdoc
