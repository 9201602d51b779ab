#include "tsip/reader.h"

namespace vdoc {

namespace {

// A field that runs past the payload marks the packet as a read past the end
// would: the decoder sees it in pkt_flags.
template <typename T>
T checked(T value) {
  if (tsip_state.fields->short_read) tsip_state.pkt_flags |= PKT_FLAG_END;
  return value;
}

}  // namespace

PacketRead::PacketRead(const ReceivedPacket& p) : fields_(p.payload) {
  tsip_state.current = p;
  tsip_state.fields = &fields_;
  tsip_state.pkt_flags = p.broken ? PKT_FLAG_BROKEN : 0;
}

PacketRead::~PacketRead() { tsip_state.fields = nullptr; }

uint16_t read_word() { return checked(tsip_state.fields->u16()); }
uint32_t read_long() { return checked(tsip_state.fields->u32()); }
double read_single() { return checked(tsip_state.fields->f32()); }
double read_double() { return checked(tsip_state.fields->f64()); }

unsigned check_packet_end() {
  tsip::FieldReader& f = *tsip_state.fields;
  uint8_t& flags = tsip_state.pkt_flags;
  if (f.short_read) flags |= PKT_FLAG_END;
  if ((flags & PKT_FLAG_END) && !(flags & PKT_FLAG_BROKEN)) ++bad_packet_count;
  const unsigned skipped = static_cast<unsigned>(f.left());
  f.at = f.bytes.size();
  if (skipped != 0) flags |= PKT_FLAG_SKIP;
  return skipped;
}

}  // namespace vdoc
