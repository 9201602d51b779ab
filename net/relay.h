// The relay: every byte received from the receiver goes, unchanged and in
// order, to every connected TCP client (or to a pseudo-terminal), so that
// gpsd and other programs can share the receiver with vdoc. Clients cannot
// command the receiver: what they send is read, counted and dropped.
//
// The relay's own thread does all socket work. relay_feed, called where the
// received bytes are read, only copies them into a staging ring and never
// waits; a client that does not keep up is disconnected when its bounded
// buffer overflows, so it never slows vdoc or the other clients.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vdoc {

constexpr uint16_t RELAY_DEFAULT_PORT = 4947;
// Bytes held for one client beyond what its socket takes. With the socket's
// own buffer that is minutes of the receiver's output.
constexpr size_t RELAY_CLIENT_BUFFER = 32 * 1024;
constexpr int RELAY_MAX_CLIENTS = 128;

// Checks a relay setting: "" (127.0.0.1:4947), "PORT", "ADDR:PORT",
// "[IPV6]:PORT" or "pty:PATH". False with a one-line reason.
bool relay_target_valid(const std::string& target, std::string& error);

// Opens the listening socket (or the pseudo-terminal and its link) and
// starts the relay's thread; where names what clients open. False with a
// one-line reason (the port is in use, the link cannot be made, ...).
bool relay_start(const std::string& target, std::string& where, std::string& error);

// Hands received bytes to the relay; never blocks. One producer at a time.
void relay_feed(const uint8_t* data, size_t n);

// Passes on what is still buffered (waiting at most about a second for slow
// clients), disconnects everybody and stops the thread.
void relay_stop();

}  // namespace vdoc
