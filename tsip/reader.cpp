/*
 * Publishes one packet's field reader through the shared tsip_state while a PacketRead lives, and
 * settles its fault flags after decoding.
 */
#include "tsip/reader.h"

namespace vdoc {

PacketRead::PacketRead(const ReceivedPacket& p) : fields_(p.payload) {
  tsip_state.current = p;
  tsip_state.fields = &fields_;
  tsip_state.pkt_flags = p.broken ? PKT_FLAG_BROKEN : 0;
}

PacketRead::~PacketRead() { tsip_state.fields = nullptr; }

// Call once per packet: the end flag stays set, so a repeat counts it bad again.
unsigned check_packet_end() {
  tsip::FieldReader& f = *tsip_state.fields;
  uint8_t& flags = tsip_state.pkt_flags;
  if (f.short_read) flags |= PKT_FLAG_END;
  if ((flags & PKT_FLAG_END) && !(flags & PKT_FLAG_BROKEN)) ++counters.bad_packet_count;
  const unsigned skipped = static_cast<unsigned>(f.left());
  f.at = f.bytes.size();
  if (skipped != 0) flags |= PKT_FLAG_SKIP;
  return skipped;
}

}  // namespace vdoc
