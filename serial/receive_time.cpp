#include "serial/receive_time.h"

#include <atomic>

#include "serial/com.h"

namespace vdoc {

namespace {

// One stamp per ring slot. Relaxed atomics: a slot's stamp is written before
// com_q_in publishes its byte, and read after the byte was taken; a stamp
// overwritten meanwhile (the ring refilled all the way round) only makes
// that one sample late.
std::atomic<int64_t> slot_time[COM_Q_SIZE];
int64_t producer_time = 0;     // the reader's latest read, ns
int64_t packet_start_time = 0;  // ns; program thread only

}  // namespace

void receive_time_set(int64_t realtime_ns) { producer_time = realtime_ns; }

void receive_time_mark(int first, int n) {
  // The ring is filled in runs that end at its end at the latest.
  const int end = first + n <= COM_Q_SIZE ? first + n : COM_Q_SIZE;
  for (int i = first; i < end; ++i) slot_time[i].store(producer_time, std::memory_order_relaxed);
}

void receive_time_packet_started() {
  const int dle = (com_q_out.load(std::memory_order_relaxed) - 2 + COM_Q_SIZE) % COM_Q_SIZE;
  packet_start_time = slot_time[dle].load(std::memory_order_relaxed);
}

int64_t current_report_receive_time() { return packet_start_time; }

void reset_receive_time() {
  for (auto& t : slot_time) t.store(0, std::memory_order_relaxed);
  producer_time = 0;
  packet_start_time = 0;
}

}  // namespace vdoc
