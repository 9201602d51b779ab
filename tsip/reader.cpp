#include "tsip/reader.h"

namespace vdoc {

uint8_t pkt_flags = 0;

namespace packet_detail {
tsip::FieldReader fields{{}};
}

namespace {
ReceivedPacket current;

// A field that runs past the payload marks the packet as a read past the end
// would: the decoder sees it in pkt_flags.
template <typename T>
T checked(T value) {
  if (packet_detail::fields.short_read) pkt_flags |= PKT_FLAG_END;
  return value;
}
}  // namespace

void reset_packet_reader() {
  pkt_flags = 0;
  current = ReceivedPacket{};
  packet_detail::fields = tsip::FieldReader{{}};
}

void begin_packet(const ReceivedPacket& p) {
  current = p;
  packet_detail::fields = tsip::FieldReader{p.payload};
  pkt_flags = p.broken ? PKT_FLAG_BROKEN : 0;
}

const ReceivedPacket& current_packet() { return current; }

uint16_t read_word() { return checked(packet_detail::fields.u16()); }
uint32_t read_long() { return checked(packet_detail::fields.u32()); }
double read_single() { return checked(packet_detail::fields.f32()); }
double read_double() { return checked(packet_detail::fields.f64()); }

unsigned check_packet_end() {
  if (packet_detail::fields.short_read) pkt_flags |= PKT_FLAG_END;
  if ((pkt_flags & PKT_FLAG_END) && !(pkt_flags & PKT_FLAG_BROKEN)) ++bad_packet_count;
  tsip::FieldReader& f = packet_detail::fields;
  const unsigned skipped = static_cast<unsigned>(f.left());
  f.at = f.bytes.size();
  if (skipped != 0) pkt_flags |= PKT_FLAG_SKIP;
  return skipped;
}

}  // namespace vdoc
