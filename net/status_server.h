// The status server: a read-only HTTP server on its own threads that shows
// the newest status snapshot as a page, JSON, Prometheus metrics and the
// screen picture. It never touches the program's live state.
#pragma once
#include <cstdint>
#include <string>

#include "net/net_address.h"

namespace vdoc {

constexpr uint16_t STATUS_DEFAULT_PORT = 9947;

// Reads the value of /n ("", "PORT", "ADDR:PORT", "[IPV6]:PORT") into a
// numeric address, 127.0.0.1:9947 by default. False with a one-line reason.
bool parse_status_address(const std::string& text, NetAddress& out, std::string& error);

// Listens on the address. False with error filled (the address and the
// reason) when it cannot.
bool start_status_server(const NetAddress& where, std::string& error);

// Stops the server and waits for its threads; safe when it never started.
void stop_status_server();

}  // namespace vdoc
