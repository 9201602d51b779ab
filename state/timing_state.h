// What the two timing reports remember from one report to the next.
#pragma once
#include <cstdint>

#include "state/status_words.h"
#include "state/time_track.h"

namespace vdoc {

// The initial compared status: a receiver in overdetermined clock mode, all
// else 0, so that a first report in that state writes no change line.
constexpr StatusWords STATUS_BEFORE_FIRST_REPORT{7, 0, 0, 0, 0, 0};

struct TimingState {
  // Primary timing report.
  uint8_t previous_flags = 0;     // of the last report taken: GPS time until a report says otherwise
  uint8_t previous_seconds = 99;  // of the last report taken; 99: none yet
  TimeTrack time_track;           // the last report whose time was taken
  uint32_t track_reconnects = 0;  // com_reconnects at that report

  // Supplemental timing report.
  bool first_taken = false;       // a report has been taken in this run (its alarm words are the first compared)
  StatusWords compared = STATUS_BEFORE_FIRST_REPORT;  // the status as the last report taken left it
};
extern TimingState timing;

}  // namespace vdoc
