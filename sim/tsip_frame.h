// TSIP on the receiver's side: building report packets, and reading the
// fields of the host's commands, with the shared codec's byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/tsip_framer.h"

namespace vdoc::sim {

using tsip::DLE;
using tsip::ETX;
constexpr size_t MAX_COMMAND_BYTES = 256;  // longer commands are not TSIP

// One packet before framing: identifier and payload.
struct Packet {
  uint8_t id = 0;
  std::vector<uint8_t> body;
};

// Big-endian payload fields.
void put_u8(Packet& p, uint8_t v);
void put_u16(Packet& p, uint16_t v);
void put_u32(Packet& p, uint32_t v);
void put_single(Packet& p, float v);
void put_double(Packet& p, double v);

// Fields at byte offset `at` of a payload whose length the caller checked.
uint16_t get_u16(const std::vector<uint8_t>& b, size_t at);
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at);
float get_single(const std::vector<uint8_t>& b, size_t at);
double get_double(const std::vector<uint8_t>& b, size_t at);

// Appends DLE, the identifier and the payload (0x10 doubled), DLE ETX.
void frame_packet(const Packet& p, std::vector<uint8_t>& out);

}  // namespace vdoc::sim
