/*
 * Writes numbers big-endian into a packet body, wraps finished packets in DLE framing, and takes
 * the host's stream apart again byte by byte. The reading state lives in the Parser, so a packet
 * may arrive split over many calls. A finished or broken-off packet is moved into done, where the
 * next one overwrites it, so the caller must use it first.
 */
#include "sim/tsip_frame.h"

#include <bit>

namespace vdoc::sim {

void put_u8(Packet& p, uint8_t v) { p.body.push_back(v); }

void put_u16(Packet& p, uint16_t v) {
  p.body.push_back(static_cast<uint8_t>(v >> 8));
  p.body.push_back(static_cast<uint8_t>(v));
}

void put_u32(Packet& p, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) p.body.push_back(static_cast<uint8_t>(v >> shift));
}

void put_single(Packet& p, float v) { put_u32(p, std::bit_cast<uint32_t>(v)); }

void put_double(Packet& p, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int shift = 56; shift >= 0; shift -= 8) p.body.push_back(static_cast<uint8_t>(bits >> shift));
}

// at() throws std::out_of_range when the body is too short; the wider readers build on this and do
// the same.
uint16_t get_u16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(get_u16(b, at)) << 16 | get_u16(b, at + 2);
}

float get_single(const std::vector<uint8_t>& b, size_t at) { return std::bit_cast<float>(get_u32(b, at)); }

double get_double(const std::vector<uint8_t>& b, size_t at) {
  return std::bit_cast<double>(static_cast<uint64_t>(get_u32(b, at)) << 32 | get_u32(b, at + 4));
}

// Doubling each 0x10 keeps data from looking like an end: id 0x41 with body 10 03 goes out as 10
// 41 10 10 03 10 03.
void frame_packet(const Packet& p, std::vector<uint8_t>& out) {
  out.push_back(DLE);
  out.push_back(p.id);
  if (p.id == DLE) out.push_back(DLE);
  for (uint8_t b : p.body) {
    out.push_back(b);
    if (b == DLE) out.push_back(DLE);
  }
  out.push_back(DLE);
  out.push_back(ETX);
}

ParseResult parse_byte(Parser& ps, uint8_t b) {
  switch (ps.state) {
    case Parser::IDLE:
      if (b == DLE) ps.state = Parser::IDLE_DLE;
      return ParseResult::NONE;
    case Parser::IDLE_DLE:
      // An escaped byte or a packet end outside a packet is line noise.
      if (b == DLE || b == ETX) {
        ps.state = Parser::IDLE;
        return ParseResult::NONE;
      }
      ps.reading = Packet{b, {}};
      ps.state = Parser::BODY;
      return ParseResult::NONE;
    case Parser::BODY:
      if (b == DLE) {
        ps.state = Parser::BODY_DLE;
        return ParseResult::NONE;
      }
      ps.reading.body.push_back(b);
      break;
    case Parser::BODY_DLE:
      if (b == ETX) {
        ps.done = std::move(ps.reading);
        ps.state = Parser::IDLE;
        return ParseResult::PACKET;
      }
      if (b != DLE) {
        // A packet start inside a packet: the first one is broken off.
        ps.done = std::move(ps.reading);
        // The byte after the DLE is already the new packet's identifier, so the new packet is not
        // lost with the old.
        ps.reading = Packet{b, {}};
        ps.state = Parser::BODY;
        return ParseResult::MALFORMED;
      }
      ps.reading.body.push_back(DLE);
      ps.state = Parser::BODY;
      break;
  }
  // Counts unescaped bytes: 256 pass, the 257th breaks the packet off. The rest is then skipped as
  // noise until a DLE starts another packet.
  if (ps.reading.body.size() > MAX_COMMAND_BYTES) {
    ps.done = std::move(ps.reading);
    ps.state = Parser::IDLE;
    return ParseResult::MALFORMED;
  }
  return ParseResult::NONE;
}

}  // namespace vdoc::sim
