// The program's one loop while it monitors the receiver: packets by
// identifier to their decoders, keys to the key handler.
#pragma once
#include <cstdint>

#include "state/counters.h"

namespace vdoc {

void main_loop();
void dispatch_8f();
// Discards the rest of the current packet.
void skip_packet();

}  // namespace vdoc
