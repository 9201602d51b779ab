// One time-source sample from the receiver's primary timing report: the
// second the report names, in UTC, and the system time at which that second
// began as seen through the serial line.
#pragma once
#include <cstdint>
#include <string>

#include "state/rcvr_status.h"
#include "state/time_feed_state.h"

namespace vdoc {

constexpr uint16_t MINOR_ALARM_LEAP_PENDING = 0x0080;

enum TimeLeap : int {
  TIME_LEAP_NONE = 0,
  TIME_LEAP_INSERT = 1,  // a second is added at the end of the UTC day the leap falls on
};

struct TimeSample {
  int64_t utc_ns = 0;     // the second the report names, UTC, ns since 1970
  int64_t system_ns = 0;  // the system clock at that second, ns since 1970
  int leap = TIME_LEAP_NONE;
};

// Builds the sample of an accepted primary timing report read at receive_ns
// (system time of its first byte, ns since 1970), of which delay_ns is the
// line's own lateness (the receiver's delay after its second and the first
// byte's time on the wire). False while the receiver says that its time or
// its UTC offset is not valid, for a time the user set, before the UTC
// offset is known, during an inserted leap second (second 60, which a time
// since 1970 cannot name) and when the receive time is not known.
bool time_sample_of_report(const RcvrStatus& r, int64_t receive_ns, int64_t delay_ns, TimeSample& out);

// The day count since 1970-01-01 of a calendar date (proleptic Gregorian).
int64_t days_since_1970(int year, unsigned month, unsigned day);

// Reads a /k target (TimeFeedTarget); false with a one-line reason when
// text is not one.
bool parse_time_feed_target(const std::string& text, TimeFeedTarget& out, std::string& error);

}  // namespace vdoc
