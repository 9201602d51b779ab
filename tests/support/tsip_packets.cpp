/*
 * Splits a byte stream into packets with the codec's framer and reads single fields from their
 * payloads. Offsets count from the start of the payload, sub-code included: in an 8F-AB body the
 * time of week is be32 at 1 and the week be16 at 5.
 */
#include "support/tsip_packets.h"

#include <cstdio>
#include <span>

#include "codec/tsip_fields.h"
#include "codec/tsip_framer.h"

namespace vdoc::test {

std::vector<Frame> complete_packets(const Bytes& s) {
  std::vector<Frame> out;
  tsip::Framer framer;
  for (size_t at = 0; at < s.size();) {
    const tsip::FrameStep step = tsip::frame_bytes(framer, s.data() + at, s.size() - at);
    // A step may use up several bytes or end without a packet, so the position moves by what was
    // used. The payload is copied out because the framer goes on to the next packet.
    at += step.used;
    if (step.event == tsip::FrameEvent::PACKET)
      out.push_back(Frame{framer.id, Bytes(framer.payload, framer.payload + framer.length)});
  }
  return out;
}

namespace {
tsip::FieldReader fields_at(const Bytes& b, size_t at) {
  tsip::FieldReader f{std::span<const uint8_t>(b)};
  f.skip(at);
  return f;
}
}  // namespace

uint16_t be16(const Bytes& b, size_t at) { return fields_at(b, at).u16(); }
uint32_t be32(const Bytes& b, size_t at) { return fields_at(b, at).u32(); }
float be_single(const Bytes& b, size_t at) { return fields_at(b, at).f32(); }
double be_double(const Bytes& b, size_t at) { return fields_at(b, at).f64(); }

std::string frame_name(const Frame& f) {
  char text[16];
  if (f.sub() >= 0)
    std::snprintf(text, sizeof text, "%02X-%02X", f.id, f.sub());
  else
    std::snprintf(text, sizeof text, "%02X", f.id);
  return text;
}

}  // namespace vdoc::test
