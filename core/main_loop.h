// The program's one loop while it monitors the receiver: packets by
// identifier to their decoders, keys to the key handler.
#pragma once
#include <cstdint>

namespace vdoc {

extern uint32_t packet_count;  // packet starts seen where a packet was expected

void main_loop();
void dispatch_8f();
// Discards the rest of the current packet.
void skip_packet();

}  // namespace vdoc
