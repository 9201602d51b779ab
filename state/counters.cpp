#include "state/counters.h"

namespace vdoc {

uint32_t packet_count = 0;
uint32_t bad_packet_count = 0;
std::atomic<uint32_t> com_errors{0};
std::atomic<uint32_t> math_errors{0};
std::atomic<uint32_t> com_reconnects{0};
std::atomic<uint32_t> capture_write_errors{0};
uint32_t log_write_errors = 0;
std::atomic<uint32_t> relay_clients_dropped{0};
std::atomic<uint64_t> relay_input_bytes{0};
std::atomic<uint32_t> relay_clients_refused{0};
std::atomic<uint32_t> relay_clients_now{0};

void reset_counters() {
  packet_count = 0;
  bad_packet_count = 0;
  com_errors = 0;
  math_errors = 0;
  com_reconnects = 0;
  capture_write_errors = 0;
  log_write_errors = 0;
  relay_clients_dropped = 0;
  relay_input_bytes = 0;
  relay_clients_refused = 0;
  relay_clients_now = 0;
}

}  // namespace vdoc
