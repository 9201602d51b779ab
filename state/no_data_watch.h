// The watch for a silent receiver: how long since the last clean report,
// and what the screen's notice shows. Owned by core/no_data.
#pragma once
#include <chrono>
#include <cstdint>

#include "state/receiver_link.h"

namespace vdoc {

struct NoDataWatch {
  bool no_receiver_data = false;  // no clean report for NO_DATA_MS; cleared by the next one
  std::chrono::steady_clock::time_point last_report;  // when a check last found a report since the one before
  bool report_since_check = false;  // a report came since the last check: the clock is read at the checks only
  uint8_t shown_link = LINK_UP;     // the link state the notice shows
};

extern NoDataWatch no_data_watch;

}  // namespace vdoc
