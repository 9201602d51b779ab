// Network addresses as the options give them ("PORT", "ADDR:PORT",
// "[IPV6]:PORT") and the sockets made from them.
#pragma once
#include <cstdint>
#include <string>

namespace vdoc {

struct NetAddress {
  std::string host;  // a name or a numeric address, without brackets
  uint16_t port = 0;
};

// Reads "PORT", "ADDR:PORT" or "[ADDR]:PORT" ("::1:4947" splits at the last
// colon). An empty text gives the defaults. With need_host, a bare port is
// refused. False with a one-line reason when the text is not an address.
bool parse_net_address(const std::string& text, const char* default_host, uint16_t default_port, bool need_host,
                       NetAddress& out, std::string& error);

// "127.0.0.1:4947", "[::1]:4947".
std::string net_address_text(const NetAddress& a);

// True for an address that listens on every interface (0.0.0.0, ::).
bool net_address_is_wildcard(const NetAddress& a);

// A non-blocking listening TCP socket bound to the address; -1 with the
// reason (address in use, not an address of this machine, ...) in error.
int net_listen(const NetAddress& a, std::string& error);

// Makes fd non-blocking and close-on-exec; false when it cannot.
bool net_set_nonblocking(int fd);

}  // namespace vdoc
