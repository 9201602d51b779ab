// The status codes and alarm words of the supplemental timing report that
// the log's status-change lines, the events and the hook compare.
#pragma once
#include <cstdint>

namespace vdoc {

struct StatusWords {
  uint8_t rcvr_mode = 0, gps_status = 0, disc_mode = 0, disc_activity = 0;
  uint16_t critical_alarms = 0, minor_alarms = 0;  // bit sets

  bool operator==(const StatusWords&) const = default;
};

}  // namespace vdoc
