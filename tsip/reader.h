// TSIP packet reader: the payload of the packet being decoded, which the
// decoders read field by field, and the check that the packet ended where it
// should.
#pragma once
#include <cstdint>

#include "codec/tsip_fields.h"
#include "serial/packets.h"
#include "state/counters.h"
#include "state/tsip_state.h"

namespace vdoc {

// Fault flags of the packet being read.
constexpr uint8_t PKT_FLAG_END = 0x01;     // a field ran past the end of the payload
constexpr uint8_t PKT_FLAG_SKIP = 0x04;    // check_packet_end skipped payload left over
constexpr uint8_t PKT_FLAG_BROKEN = 0x08;  // the packet was cut off before its end (already counted bad)

// The fault flags of the packet being read, under the name the decoders use.

// Makes p the packet that packet_fields() reads, from its first payload
// byte, for as long as this lives: the decoding of one packet. The fields
// are read only then.
class PacketRead {
 public:
  explicit PacketRead(const ReceivedPacket& p);
  ~PacketRead();
  PacketRead(const PacketRead&) = delete;
  PacketRead& operator=(const PacketRead&) = delete;

 private:
  tsip::FieldReader fields_;
};
// The packet read last (or being read).
inline const ReceivedPacket& current_packet() { return tsip_state.current; }

// Passes over the payload left; returns how many bytes that was. A packet
// whose fields ran past its end is counted bad here.
unsigned check_packet_end();

// The current packet's payload, positioned after what has been read: the
// decoders read their fields from it.
inline tsip::FieldReader& packet_fields() { return *tsip_state.fields; }
// The end-of-packet check as a verdict: every field was there and nothing
// is left over, so the report may be kept.
inline bool packet_end_clean() {
  check_packet_end();
  return tsip_state.pkt_flags == 0;
}
// After check_packet_end: every field read was in the packet (a surplus
// after them may remain), so the fields may be kept.
inline bool packet_fields_whole() { return (tsip_state.pkt_flags & (PKT_FLAG_END | PKT_FLAG_BROKEN)) == 0; }

}  // namespace vdoc
