// When the bytes of the receive ring were read from the device: the system
// clock (CLOCK_REALTIME) at the read that brought each slot's byte. A time
// source fed from the receiver's reports pairs the report's second with the
// time its first byte arrived.
#pragma once
#include <cstdint>

namespace vdoc {

// Producer side: the system time (ns since 1970) of the read whose bytes
// com_q_put_bytes stores next.
void receive_time_set(int64_t realtime_ns);
// Producer side: slots [first, first + n) hold bytes of that read (a run
// that does not pass the ring's end).
void receive_time_mark(int first, int n);

// Program thread, right after read_code gave a packet start: remembers when
// the packet's first byte (its DLE, two slots back) was read.
void receive_time_packet_started();

// The system time (ns since 1970) at which the first byte of the report
// being decoded was read; 0 when not known.
int64_t current_report_receive_time();

void reset_receive_time();

}  // namespace vdoc
