// Whether a primary timing report tells a time that can be true: its time of
// week must agree with its clock and date, and it must follow the last report
// taken as the time that has passed says. A flipped byte on the line that
// the packet's framing lets through shows as a disagreement here. Pure: the
// caller keeps the track and applies the verdict.
#pragma once
#include <cstdint>

#include "state/time_track.h"

namespace vdoc {

// The time fields of one report, as read (after any week-rollover
// correction of its date).
struct ReportedTime {
  uint32_t tow;        // GPS time of week, s
  int16_t utc_offset;  // s
  uint8_t flags;       // bit 0 UTC, bit 2 no time yet, bit 3 no UTC offset
  uint8_t hours, minutes, seconds, day, month;
  uint16_t year;
};

enum class TimeVerdict {
  TRUE_TIME,        // take it: it follows the track, or is the first
  RESTARTED,        // take it: the track starts again (the line reopened, the receiver got or lost the time)
  JUMPED,           // take it: the time jumped, and two reports agree on the new time
  FIELD_RANGE,      // a field outside its range (hour 24, 31 February, second 60 off a day's end)
  TOW_DISAGREES,    // the time of week is not the clock and date's
  REPEATED,         // the same time as the last report taken
  STEP_UNEXPLAINED, // does not follow the last report taken by the time that passed
  OFFSET_STEP,      // the UTC offset moved by more than a leap second
};

// True for the verdicts whose report is taken.
inline bool time_taken(TimeVerdict v) {
  return v == TimeVerdict::TRUE_TIME || v == TimeVerdict::RESTARTED || v == TimeVerdict::JUMPED;
}
// True for the verdicts whose report does not follow the one before it.
inline bool time_discontinuous(TimeVerdict v) { return v == TimeVerdict::RESTARTED || v == TimeVerdict::JUMPED; }

// The verdict on now after track. reopened: the receiver's line was opened
// again since the track's report, so any consistent time starts a new track.
TimeVerdict check_reported_time(const TimeTrack& track, const ReportedTime& now, bool reopened);

// The track after the verdict on now.
TimeTrack next_time_track(const TimeTrack& track, const ReportedTime& now, TimeVerdict verdict);

// The report's time in seconds since the GPS epoch (6 Jan 1980), from its
// date, clock and, in UTC, its UTC offset.
int64_t reported_gps_seconds(const ReportedTime& t);

}  // namespace vdoc
