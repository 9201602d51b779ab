// Whole packets out of the receive ring: the program thread takes one at a
// time and never waits inside one, so keys and signals are answered between
// packets whatever the line does.
#pragma once
#include <cstdint>

#include "state/received_packet.h"

namespace vdoc {

// A packet that stops arriving half-way is given up after this long without
// a byte: at 9600 baud a real receiver never pauses inside a packet.
constexpr int PACKET_GAP_MS = 1000;


// The next packet the bytes received so far complete (or break off), or
// nullptr. Counts every packet begun in packet_count and every broken one,
// and every run of bytes outside packets, in bad_packet_count. The packet
// stays valid until the next call.
const ReceivedPacket* com_next_packet();

// Milliseconds until a packet begun and not ended is given up; -1 when none
// is begun (or the bytes come without a line's timing).
int com_packet_gap_ms();

// A new stream begins: no packet begun, none handed out.
void reset_packets();

}  // namespace vdoc
