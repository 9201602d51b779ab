// Reading TSIP byte streams in tests: packets split off by their framing,
// and big-endian fields read from a payload.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/tsip_bytes.h"

namespace vdoc::test {

struct Frame {
  uint8_t id = 0;
  Bytes body;  // unescaped payload
  // 0x8F and 0x8E packets: the sub-code (first payload byte), else -1.
  int sub() const { return (id == 0x8F || id == 0x8E) && !body.empty() ? body[0] : -1; }
};

// Every complete packet of the stream, in order. Bytes outside packets are
// skipped; a packet start inside a packet breaks the first one off, which is
// then left out.
std::vector<Frame> complete_packets(const Bytes& stream);

// Big-endian fields at byte offset `at` of a payload.
uint16_t be16(const Bytes& b, size_t at);
uint32_t be32(const Bytes& b, size_t at);
float be_single(const Bytes& b, size_t at);
double be_double(const Bytes& b, size_t at);

// "8F-AB", "47", ... for messages.
std::string frame_name(const Frame& f);

}  // namespace vdoc::test
