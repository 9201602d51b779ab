// The TSIP side's state: the packet being decoded and how far its fields
// have been read, the command being written, and the step of the query
// rotation. Owned by tsip/; its functions are there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "state/received_packet.h"

namespace vdoc {

namespace tsip {
struct FieldReader;
}

struct TsipState {
  // The packet being decoded (a copy of the one handed out) and its fault
  // flags (PKT_FLAG_*). fields reads its payload while it is decoded: it
  // points at the reader of the decoding in progress, null between packets.
  ReceivedPacket current;
  uint8_t pkt_flags = 0;
  tsip::FieldReader* fields = nullptr;

  // The command being written, before framing. The longest command has 27
  // payload bytes; a longer one is cut at the buffer's end.
  uint8_t command_id = 0;
  uint8_t command_payload[64] = {};
  size_t command_length = 0;  // bytes of command_payload in use

  int16_t query_step = 0;  // last step of the query rotation that ran; 0 after a wrap
};

extern TsipState tsip_state;

}  // namespace vdoc
