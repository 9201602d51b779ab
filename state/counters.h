// The run's fault and traffic counters that the exit summary prints.
#pragma once
#include <atomic>
#include <cstdint>

namespace vdoc {

extern uint32_t packet_count;       // packet starts seen where a packet was expected
extern uint32_t bad_packet_count;   // packets that ended early, ran on, or had the wrong length
extern std::atomic<uint32_t> com_errors;      // bytes lost (overruns the device reports)
extern std::atomic<uint32_t> math_errors;     // arithmetic faults
extern std::atomic<uint32_t> com_reconnects;  // times a lost device came back
extern std::atomic<uint32_t> capture_write_errors;  // capture writes that failed (disk full, ...)
extern uint32_t log_write_errors;   // log lines lost to failed writes, and failed opens
extern std::atomic<uint32_t> relay_clients_dropped;  // relay clients cut off for not keeping up
extern std::atomic<uint64_t> relay_input_bytes;      // bytes relay clients sent, discarded
extern std::atomic<uint32_t> relay_clients_refused;  // relay clients turned away, the most being connected
extern std::atomic<uint32_t> relay_clients_now;      // relay clients connected now

void reset_counters();

}  // namespace vdoc
