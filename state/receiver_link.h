// The state of the link to a receiver reached over the network: a server
// (ser2net) that accepts a connection is not yet a receiver that answers.
// Written by the serial reader and the program thread, read by anyone.
#pragma once
#include <atomic>
#include <cstdint>

namespace vdoc {

enum ReceiverLink : uint8_t {
  LINK_UP = 0,       // the receiver's reports come (or a local line, which has no such states)
  LINK_DOWN = 1,     // lost; reconnecting
  LINK_NO_DATA = 2,  // connected to the server, no clean report from the receiver since
};

extern std::atomic<uint8_t> receiver_link;

// "up", "down", "connected_no_data".
const char* receiver_link_name(uint8_t state);

}  // namespace vdoc
