#include "reports/timing_check.h"

#include "state/rcvr_status.h"

namespace vdoc {

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t SECONDS_PER_WEEK = 7 * SECONDS_PER_DAY;
constexpr int64_t GPS_EPOCH_DAYS = 3657;  // 6 Jan 1980, in days after 1 Jan 1970

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

// Days after 1 Jan 1970 of a date in the proleptic Gregorian calendar.
int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool in_utc(const ReportedTime& t) { return (t.flags & FLAG_UTC) != 0 && (t.flags & FLAG_NO_UTC_OFFSET) == 0; }

// Within a second or two of a UTC minute's end, where a leap second is
// inserted or left out (at the end of a day on the air; a simulator may put
// one at any minute): the receiver may take the new UTC offset a second
// early or late.
bool near_leap(const ReportedTime& t) { return in_utc(t) && (t.seconds >= 58 || t.seconds <= 1); }

bool fields_in_range(const ReportedTime& t) {
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month)) return false;
  if (t.hours > 23 || t.minutes > 59 || t.seconds > 60) return false;
  // Second 60 is a leap second, which GPS time does not have.
  return t.seconds < 60 || (t.flags & FLAG_UTC) != 0;
}

int64_t week_seconds(int64_t s) { return ((s % SECONDS_PER_WEEK) + SECONDS_PER_WEEK) % SECONDS_PER_WEEK; }

// The difference a - b of two times of week, taken forward: 0 to a week less one.
int64_t tow_forward(uint32_t a, uint32_t b) { return week_seconds(static_cast<int64_t>(a) - b); }

// now is at, or a second beside (only where a leap second may be), seconds.
bool agrees(int64_t got, int64_t want, bool leap_possible) {
  const int64_t d = got - want;
  return d == 0 || (leap_possible && (d == 1 || d == -1));
}

}  // namespace

int64_t reported_gps_seconds(const ReportedTime& t) {
  const int64_t days = days_from_civil(t.year, t.month, t.day) - GPS_EPOCH_DAYS;
  const int64_t clock = t.hours * 3600 + t.minutes * 60 + t.seconds;  // a leap second counts as the next
  return days * SECONDS_PER_DAY + clock + (in_utc(t) ? t.utc_offset : 0);
}

TimeVerdict check_reported_time(const TimeTrack& track, const ReportedTime& now, bool reopened) {
  if (!fields_in_range(now)) return TimeVerdict::FIELD_RANGE;
  const bool leap = near_leap(now);
  const int64_t gps = reported_gps_seconds(now);
  // The time of week agrees with the clock and date, up to a leap second's
  // offset at a day's end.
  const int64_t tow_mismatch = week_seconds(gps - now.tow);
  if (!agrees(tow_mismatch > SECONDS_PER_WEEK / 2 ? tow_mismatch - SECONDS_PER_WEEK : tow_mismatch, 0, leap))
    return TimeVerdict::TOW_DISAGREES;
  // A receiver that counted from its start until it had the time jumps
  // when it gets it.
  const bool time_valid = (now.flags & FLAG_NO_TIME) == 0;
  if (!track.known) return TimeVerdict::TRUE_TIME;
  if (reopened || !track.time_valid || !time_valid) return TimeVerdict::RESTARTED;

  const bool offsets_known = track.offset_known && (now.flags & FLAG_NO_UTC_OFFSET) == 0;
  const int offset_step = now.utc_offset - track.utc_offset;
  if (offsets_known && (offset_step > 1 || offset_step < -1)) return TimeVerdict::OFFSET_STEP;

  const int64_t passed = tow_forward(now.tow, track.tow);
  if (passed == 0) return TimeVerdict::REPEATED;
  if (agrees(gps - track.gps_seconds, passed, leap)) return TimeVerdict::TRUE_TIME;
  // Two reports in a row that agree with each other, but not with the
  // track: the receiver's time has moved.
  if (track.jump_pending && gps > track.jump_gps_seconds && gps - track.jump_gps_seconds <= SECONDS_PER_DAY)
    return TimeVerdict::JUMPED;
  return TimeVerdict::STEP_UNEXPLAINED;
}

TimeTrack next_time_track(const TimeTrack& track, const ReportedTime& now, TimeVerdict verdict) {
  TimeTrack next = track;
  if (time_taken(verdict)) {
    next.known = true;
    next.gps_seconds = reported_gps_seconds(now);
    next.tow = now.tow;
    next.utc_offset = now.utc_offset;
    next.offset_known = (now.flags & FLAG_NO_UTC_OFFSET) == 0;
    next.time_valid = (now.flags & FLAG_NO_TIME) == 0;
    next.jump_pending = false;
  } else if (verdict == TimeVerdict::STEP_UNEXPLAINED) {
    next.jump_pending = true;
    next.jump_gps_seconds = reported_gps_seconds(now);
  }
  return next;
}

}  // namespace vdoc
