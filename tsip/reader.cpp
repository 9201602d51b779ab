#include "tsip/reader.h"

namespace vdoc {

uint8_t pkt_flags = 0;

namespace packet_detail {
tsip::FieldReader fields{{}};
}

namespace {
ReceivedPacket current;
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
