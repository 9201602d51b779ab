// TSIP packet reader: the payload of the packet being decoded, read field by
// field in the codes the decoders know (data bytes, and PKT_END once the
// payload is used up), and the check that the packet ended where it should.
#pragma once
#include <cstdint>

#include "codec/tsip_fields.h"
#include "serial/packets.h"
#include "state/counters.h"
#include "state/tsip_state.h"

namespace vdoc {

constexpr uint16_t PKT_START = 0x100;  // 0x100 + identifier
constexpr uint16_t PKT_END = 0x203;
constexpr int DLE = 0x10;
constexpr int ETX = 0x03;

// Fault flags of the packet being read.
constexpr uint8_t PKT_FLAG_END = 0x01;     // a field ran past the end of the payload
constexpr uint8_t PKT_FLAG_START = 0x02;   // kept for the decoders' tests: no longer raised
constexpr uint8_t PKT_FLAG_SKIP = 0x04;    // check_packet_end skipped payload left over
constexpr uint8_t PKT_FLAG_BROKEN = 0x08;  // the packet was cut off before its end (already counted bad)

// The fault flags of the packet being read, under the name the decoders use.
inline uint8_t& pkt_flags = tsip_state.pkt_flags;

// Makes p the packet that the readers below read, from its first payload
// byte, for as long as this lives: the decoding of one packet. The readers
// are called only then.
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

// The next payload byte, or PKT_END when the payload is used up.
inline uint16_t read_code() {
  tsip::FieldReader& f = *tsip_state.fields;
  if (f.at < f.bytes.size()) return f.bytes[f.at++];
  pkt_flags |= PKT_FLAG_END;
  return PKT_END;
}
// Big-endian fields; past the end of the payload they read as 0.
uint16_t read_word();
uint32_t read_long();
double read_single();
double read_double();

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
  return pkt_flags == 0;
}
// After check_packet_end: every field read was in the packet (a surplus
// after them may remain), so the fields may be kept.
inline bool packet_fields_whole() { return (pkt_flags & (PKT_FLAG_END | PKT_FLAG_BROKEN)) == 0; }

}  // namespace vdoc
