// The verdict on the time of a primary timing report: its time of week
// against its clock and date, and its step from the last report taken.
#include "reports/timing_check.h"

#include <gtest/gtest.h>

using namespace vdoc;

namespace {

// Wednesday 17 June 2015, 12:00:00 GPS time: 302400 s into the week.
ReportedTime noon() { return ReportedTime{302400, 16, 0x00, 12, 0, 0, 17, 6, 2015}; }

ReportedTime plus(ReportedTime t, int seconds) {
  t.tow = static_cast<uint32_t>((t.tow + 604800 + seconds) % 604800);
  int clock = t.hours * 3600 + t.minutes * 60 + t.seconds + seconds;
  while (clock < 0) {
    clock += 86400;
    --t.day;
  }
  while (clock >= 86400) {
    clock -= 86400;
    ++t.day;
  }
  t.hours = static_cast<uint8_t>(clock / 3600);
  t.minutes = static_cast<uint8_t>(clock / 60 % 60);
  t.seconds = static_cast<uint8_t>(clock % 60);
  return t;
}

TimeTrack track_of(const ReportedTime& t) { return next_time_track(TimeTrack{}, t, TimeVerdict::TRUE_TIME); }

}  // namespace

TEST(TimingCheck, VerdictOnOneReportAfterAnother) {
  struct Case {
    const char* name;
    ReportedTime last;  // taken before
    ReportedTime now;
    bool reopened;
    TimeVerdict verdict;
  };
  ReportedTime utc = noon();  // the same instant in UTC: 16 s behind
  utc.flags = 0x01;
  utc.seconds = 0;
  utc.minutes = 0;
  utc.tow = 302416;
  ReportedTime flipped_tow = plus(noon(), 1);
  flipped_tow.tow ^= 0x100;
  ReportedTime flipped_minute = plus(noon(), 1);
  flipped_minute.minutes ^= 0x04;
  ReportedTime flipped_hour = plus(noon(), 1);
  flipped_hour.hours = 24;
  ReportedTime flipped_month = plus(noon(), 1);  // 17 Jun to 17 Jul: the weekday does not match
  flipped_month.month ^= 0x01;
  ReportedTime feb = ReportedTime{3 * 86400 + 43200, 16, 0x00, 12, 0, 0, 25, 2, 2015};  // Wednesday 25 Feb 2015
  ReportedTime feb_to_mar = plus(feb, 1);  // 25 Mar 2015 is a Wednesday as well: only the step tells
  feb_to_mar.month = 3;
  ReportedTime offset_flip = plus(noon(), 1);
  offset_flip.utc_offset = 16 ^ 0x40;
  ReportedTime offset_leap = plus(noon(), 1);
  offset_leap.utc_offset = 17;
  ReportedTime no_time = noon();
  no_time.flags = 0x04;
  no_time.year = 2019;  // a receiver counting from its start, its date moved past a rollover
  ReportedTime before_leap = ReportedTime{0, 16, 0x01, 23, 59, 59, 30, 6, 2015};
  before_leap.tow = (2 * 86400 + 86399 + 16) % 604800;  // Tuesday 30 June 2015
  ReportedTime leap = before_leap;
  leap.seconds = 60;
  leap.tow += 1;
  ReportedTime after_leap = ReportedTime{leap.tow + 1, 17, 0x01, 0, 0, 0, 1, 7, 2015};
  ReportedTime after_leap_late_offset = after_leap;  // the new offset a second late
  after_leap_late_offset.utc_offset = 16;
  ReportedTime leap_in_gps = plus(noon(), 1);
  leap_in_gps.seconds = 60;

  const Case cases[] = {
      {"the next second", noon(), plus(noon(), 1), false, TimeVerdict::TRUE_TIME},
      {"ten seconds on, reports lost between", noon(), plus(noon(), 10), false, TimeVerdict::TRUE_TIME},
      {"into the next week", plus(noon(), 4 * 86400 - 43200 - 1), plus(noon(), 4 * 86400 - 43200), false,
       TimeVerdict::TRUE_TIME},
      {"three days on, nothing came between", noon(), plus(noon(), 3 * 86400), false, TimeVerdict::TRUE_TIME},
      {"GPS to UTC of the same instant", noon(), utc, false, TimeVerdict::TRUE_TIME},
      {"the same time again", noon(), noon(), false, TimeVerdict::REPEATED},
      {"a second back", plus(noon(), 1), noon(), false, TimeVerdict::STEP_UNEXPLAINED},
      {"a second back after the line was opened again", plus(noon(), 1), noon(), true, TimeVerdict::RESTARTED},
      {"a bit flipped in the time of week", noon(), flipped_tow, false, TimeVerdict::TOW_DISAGREES},
      {"a bit flipped in the minutes", noon(), flipped_minute, false, TimeVerdict::TOW_DISAGREES},
      {"hour 24", noon(), flipped_hour, false, TimeVerdict::FIELD_RANGE},
      {"a bit flipped in the month", noon(), flipped_month, false, TimeVerdict::TOW_DISAGREES},
      {"February to March, the same weekday", feb, feb_to_mar, false, TimeVerdict::STEP_UNEXPLAINED},
      {"the UTC offset flipped", noon(), offset_flip, false, TimeVerdict::OFFSET_STEP},
      {"the UTC offset one more", noon(), offset_leap, false, TimeVerdict::TRUE_TIME},
      {"the receiver gets the time", no_time, plus(noon(), 1), false, TimeVerdict::RESTARTED},
      {"into a leap second", before_leap, leap, false, TimeVerdict::TRUE_TIME},
      {"out of a leap second", leap, after_leap, false, TimeVerdict::TRUE_TIME},
      {"out of a leap second, the offset a second late", leap, after_leap_late_offset, false, TimeVerdict::TRUE_TIME},
      {"second 60 in GPS time", noon(), leap_in_gps, false, TimeVerdict::FIELD_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_reported_time(track_of(c.last), c.now, c.reopened), c.verdict);
  }
}

TEST(TimingCheck, TheFirstReportIsJudgedByItselfAlone) {
  ReportedTime off = noon();
  off.tow += 3600;
  EXPECT_EQ(check_reported_time(TimeTrack{}, noon(), false), TimeVerdict::TRUE_TIME);
  EXPECT_EQ(check_reported_time(TimeTrack{}, off, false), TimeVerdict::TOW_DISAGREES);
}

TEST(TimingCheck, TwoReportsThatAgreeOnANewTimeMoveTheTrack) {
  // A receiver set back three days: the first report of the new time is
  // refused, the second that follows it is taken, and the track goes on
  // from there; a lone spoiled report between good ones moves nothing.
  // (Three days forward would be time that passed while nothing came.)
  TimeTrack track = track_of(noon());
  const ReportedTime elsewhere = plus(noon(), -3 * 86400);
  TimeVerdict v = check_reported_time(track, elsewhere, false);
  EXPECT_EQ(v, TimeVerdict::STEP_UNEXPLAINED);
  track = next_time_track(track, elsewhere, v);
  v = check_reported_time(track, plus(elsewhere, 1), false);
  EXPECT_EQ(v, TimeVerdict::JUMPED);
  track = next_time_track(track, plus(elsewhere, 1), v);
  EXPECT_EQ(check_reported_time(track, plus(elsewhere, 2), false), TimeVerdict::TRUE_TIME);

  track = track_of(noon());
  v = check_reported_time(track, elsewhere, false);
  track = next_time_track(track, elsewhere, v);
  v = check_reported_time(track, plus(noon(), 2), false);
  EXPECT_EQ(v, TimeVerdict::TRUE_TIME);  // back on the old track
  track = next_time_track(track, plus(noon(), 2), v);
  EXPECT_EQ(check_reported_time(track, plus(elsewhere, 3), false), TimeVerdict::STEP_UNEXPLAINED);
}
