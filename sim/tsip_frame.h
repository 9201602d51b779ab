// TSIP framing on the receiver's side: building report packets, and
// splitting the host's byte stream into command packets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vdoc::sim {

constexpr uint8_t DLE = 0x10;
constexpr uint8_t ETX = 0x03;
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

uint16_t get_u16(const std::vector<uint8_t>& b, size_t at);
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at);
float get_single(const std::vector<uint8_t>& b, size_t at);
double get_double(const std::vector<uint8_t>& b, size_t at);

// Appends DLE, the identifier and the payload (0x10 doubled), DLE ETX.
void frame_packet(const Packet& p, std::vector<uint8_t>& out);

enum class ParseResult { NONE, PACKET, MALFORMED };

// Splits the host's bytes into packets. Bytes outside a packet are line
// noise and ignored.
struct Parser {
  enum State : uint8_t { IDLE, IDLE_DLE, BODY, BODY_DLE } state = IDLE;
  Packet reading;  // the packet being read
  Packet done;     // the packet just finished or broken off
};

// Takes one byte. PACKET: a whole packet is in parser.done. MALFORMED: the
// packet in parser.done was broken off (a new start inside it, or too long)
// and is to be refused.
ParseResult parse_byte(Parser& parser, uint8_t b);

}  // namespace vdoc::sim
