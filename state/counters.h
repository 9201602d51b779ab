// The run's fault and traffic counters that the exit summary prints. Those
// that other threads (the serial reader, the relay) bump are atomics.
#pragma once
#include <cstdint>

#include "state/fresh.h"

namespace vdoc {

struct Counters {
  uint32_t packet_count = 0;      // packet starts seen where a packet was expected
  uint32_t bad_packet_count = 0;  // packets that ended early, ran on, or had the wrong length
  FreshAtomic<uint32_t> com_errors;            // bytes lost (overruns the device reports)
  FreshAtomic<uint32_t> math_errors;           // arithmetic faults
  FreshAtomic<uint32_t> com_reconnects;        // times a lost device came back
  FreshAtomic<uint32_t> capture_write_errors;  // capture writes that failed (disk full, ...)
  uint32_t log_write_errors = 0;  // log lines lost to failed writes, and failed opens
  FreshAtomic<uint32_t> relay_clients_dropped;  // relay clients cut off for not keeping up
  FreshAtomic<uint64_t> relay_input_bytes;      // bytes relay clients sent, discarded
  FreshAtomic<uint32_t> relay_clients_refused;  // relay clients turned away, the most being connected
  FreshAtomic<uint32_t> relay_clients_now;      // relay clients connected now
};

extern Counters counters;

}  // namespace vdoc
