// A whole packet as the receive path hands it to the program thread.
#pragma once
#include <cstdint>
#include <span>

namespace vdoc {

struct ReceivedPacket {
  uint8_t id = 0;
  std::span<const uint8_t> payload;  // unescaped, after the identifier
  bool broken = false;               // cut off before its end: counted bad, never acted on
  int64_t received_ns = 0;           // system clock when its first byte was read, ns since the epoch
};

}  // namespace vdoc
