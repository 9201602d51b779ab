// The program's one loop while it monitors the receiver: packets by
// identifier to their decoders, keys to the key handler.
#pragma once
#include <cstdint>

#include "state/counters.h"

namespace vdoc {

void main_loop();
void dispatch_8f();
// Hands one packet to the decoder of its identifier.
struct ReceivedPacket;
void dispatch_packet(const ReceivedPacket& p);
// Passes over a packet no decoder wants.
void skip_packet();

}  // namespace vdoc
