/*
 * Adapts the shared TSIP codec to the simulator's Packet and byte vectors: the put functions write
 * into a packet's body, frame_packet passes identifier and body on for framing, and the get
 * functions read single fields by offset.
 */
#include "sim/tsip_frame.h"

#include <span>

#include "codec/tsip_fields.h"

namespace vdoc::sim {

void put_u8(Packet& p, uint8_t v) { tsip::put_u8(p.body, v); }
void put_u16(Packet& p, uint16_t v) { tsip::put_u16(p.body, v); }
void put_u32(Packet& p, uint32_t v) { tsip::put_u32(p.body, v); }
void put_single(Packet& p, float v) { tsip::put_f32(p.body, v); }
void put_double(Packet& p, double v) { tsip::put_f64(p.body, v); }

namespace {
// Makes a new reader for each field, so reads are independent and may come in any order. The span
// only refers to b, which must outlive the reader.
tsip::FieldReader fields_at(const std::vector<uint8_t>& b, size_t at) {
  tsip::FieldReader f{std::span<const uint8_t>(b)};
  f.skip(at);
  return f;
}
}  // namespace

uint16_t get_u16(const std::vector<uint8_t>& b, size_t at) { return fields_at(b, at).u16(); }
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) { return fields_at(b, at).u32(); }
float get_single(const std::vector<uint8_t>& b, size_t at) { return fields_at(b, at).f32(); }
double get_double(const std::vector<uint8_t>& b, size_t at) { return fields_at(b, at).f64(); }

void frame_packet(const Packet& p, std::vector<uint8_t>& out) { tsip::frame_packet(p.id, p.body, out); }

}  // namespace vdoc::sim
