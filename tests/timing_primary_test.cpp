// The primary timing report: plausibility, the time panel, the log's time
// comments and dates from receivers caught by the GPS week rollover.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>

#include "log/log.h"
#include "reports/week_rollover.h"
#include "state/rcvr_status.h"
#include "support/child_process.h"
#include "support/harness.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// The folder is a member, so it exists before SetUp prepares the program. Tests may call run
// several times: nothing is reset between the calls, and the receiver state of one run carries
// over into the next.
class PrimaryTiming : public testing::Test {
 protected:
  TempFolder folder;
  void SetUp() override { prepare_program(); }
  static void run(const Bytes& reports) { run_main_loop(concat({sync_end, reports})); }
};

// The text is compared over its own length only, so trailing blanks in it count: they show that a
// shorter status has wiped the rest of a longer one.
struct PanelLine {
  int row;
  const char* text;
  int colour;
};

void expect_panel(const std::vector<PanelLine>& lines) {
  for (const PanelLine& l : lines) {
    const int len = static_cast<int>(std::string(l.text).size());
    EXPECT_EQ(screen_text(l.row, 0, len), l.text) << "row " << l.row;
    for (int c = 0; c < len; ++c) EXPECT_EQ(screen_colour(l.row, c), l.colour) << "row " << l.row << " col " << c;
  }
}

// Date, flags and UTC offset keep the defaults of Primary, which the log shows as 20 Jun 2015 in
// GPS time. The time of week is not derived from the clock, so a test has to advance both by
// itself.
Primary at(uint8_t hours, uint8_t minutes, uint8_t seconds, uint32_t tow) {
  Primary p;
  p.hours = hours;
  p.minutes = minutes;
  p.seconds = seconds;
  p.tow = tow;
  return p;
}

// One second of receiver output. The supplemental report matters to the log tests: a row is
// written for it even when the primary report ahead of it was dropped.
Bytes second(const Primary& p) { return concat({primary(p), supplemental(Supplemental{})}); }

// Every date of the capture moved back by cycles x 1024 weeks, as a receiver
// with firmware from before the rollover reports it.
Bytes moved_back(const Bytes& capture, int cycles) {
  using namespace std::chrono;
  // The edits are made on split payloads, not on the raw stream, since a byte that becomes 0x10
  // has to be doubled inside a TSIP frame.
  std::vector<Packet> packets = split_packets(capture);
  for (Packet& p : packets) {
    // Only primary timing reports of the full 17 bytes are changed; every other packet passes
    // through as captured.
    if (p.id != 0x8F || p.payload.size() != 17 || p.payload[0] != 0xAB) continue;
    Bytes& b = p.payload;
    // 1024 weeks are 7168 days. Going through sys_days lets the calendar handle month ends and
    // leap years, and whole weeks leave the weekday and the time of week as they were.
    const year_month_day date{sys_days{year{b[15] << 8 | b[16]} / month{b[14]} / day{b[13]}} -
                              days{7168 * cycles}};
    const int y = static_cast<int>(date.year());
    // The fields are big-endian. Week 1849 less 1024 is 825, or 0x0339, stored as 0x03 and 0x39.
    const int week = (b[5] << 8 | b[6]) - 1024 * cycles;
    b[5] = static_cast<uint8_t>(week >> 8);
    b[6] = static_cast<uint8_t>(week);
    b[13] = static_cast<uint8_t>(static_cast<unsigned>(date.day()));
    b[14] = static_cast<uint8_t>(static_cast<unsigned>(date.month()));
    b[15] = static_cast<uint8_t>(y >> 8);
    b[16] = static_cast<uint8_t>(y);
  }
  return join_packets(packets);
}

}  // namespace

TEST_F(PrimaryTiming, RealThunderboltCaptureShowsItsLastReport) {
  run(read_capture("python-tsip-thunderbolt.bin"));
  // The numbers on the panel agree with each other: Saturday 00:34:00 is 6 x 86400 + 2040 = 520440
  // s into the week, and the time of week, kept in GPS time, is 16 s ahead of the UTC clock.
  expect_panel({{0, "UTC time OK  ", 2},
                {1, "00:34:00 UTC", 7},
                {2, "20 Jun 2015", 7},
                {3, "Week:  1849", 7},
                {4, "TOW: 520456", 7},
                {5, "UTC ofs: 16", 7}});
  EXPECT_EQ(rcvr_status.utc_offset, 16);
  EXPECT_EQ(rcvr_status.timing_flags, 0x03);
}

TEST_F(PrimaryTiming, TimeStatusFollowsTheFirstFlagThatIsSet) {
  struct Case {
    uint8_t flags;
    const char* status;
    int colour;
    const char* time;
  };
  // The order of precedence is 0x04, then 0x08, then 0x10: 0x18 reports the missing offset and
  // 0x1D the missing time. Bit 0x01 alone picks UTC or GPS, also on the time line beside an error
  // status. The bits 0x02 and 0xE0 change nothing here.
  const Case cases[] = {
      {0x00, "GPS time OK  ", 2, "12:00:00 GPS"},  {0x01, "UTC time OK  ", 2, "12:00:00 UTC"},
      {0x02, "GPS time OK  ", 2, "12:00:00 GPS"},  {0x11, "USER set time", 14, "12:00:00 UTC"},
      {0x18, "NO UTC offset", 12, "12:00:00 GPS"}, {0x05, "NO time avail", 12, "12:00:00 UTC"},
      {0x1D, "NO time avail", 12, "12:00:00 UTC"}, {0xE0, "GPS time OK  ", 2, "12:00:00 GPS"},
  };
  for (const Case& c : cases) {
    Primary p;
    p.flags = c.flags;
    run(primary(p));
    SCOPED_TRACE(c.status);
    expect_panel({{0, c.status, c.colour}, {1, c.time, 7}});
  }
}

TEST_F(PrimaryTiming, ImplausibleReportsAreDroppedWhole) {
  struct Case {
    const char* name;
    void (*change)(Primary&);
    bool accepted;
  };
  // Each limit is tried on both sides. The limits are wider than a real clock, with hour 24 and
  // minute 60 let through, and each field is judged alone: day 31 passes although the default
  // month is June.
  const Case cases[] = {
      {"tow 604801", [](Primary& p) { p.tow = 604801; }, true},
      {"tow 604802", [](Primary& p) { p.tow = 604802; }, false},
      {"seconds 61", [](Primary& p) { p.seconds = 61; }, true},
      {"seconds 62", [](Primary& p) { p.seconds = 62; }, false},
      {"minutes 60", [](Primary& p) { p.minutes = 60; }, true},
      {"minutes 61", [](Primary& p) { p.minutes = 61; }, false},
      {"hours 24", [](Primary& p) { p.hours = 24; }, true},
      {"hours 25", [](Primary& p) { p.hours = 25; }, false},
      {"day 0", [](Primary& p) { p.day = 0; }, false},
      {"day 31", [](Primary& p) { p.day = 31; }, true},
      {"day 32", [](Primary& p) { p.day = 32; }, false},
      {"month 0", [](Primary& p) { p.month = 0; }, false},
      {"month 12", [](Primary& p) { p.month = 12; }, true},
      {"month 13", [](Primary& p) { p.month = 13; }, false},
      {"year 2008", [](Primary& p) { p.year = 2008; }, true},
      {"year 2100", [](Primary& p) { p.year = 2100; }, true},
      {"year 2101", [](Primary& p) { p.year = 2101; }, false},
      {"year 1979, before GPS time began", [](Primary& p) { p.year = 1979; }, false},
      {"year 0", [](Primary& p) { p.year = 0; }, false},
      {"week and UTC offset are not tested",
       [](Primary& p) {
         p.week = 0xFFFF;
         p.utc_offset = -300;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Primary good;
    good.tow = 1000;
    Primary candidate;
    candidate.tow = 2000;
    c.change(candidate);
    // The good report goes first, so that a refused candidate leaves its 1000 on the panel and in
    // the state, while an accepted one puts its own value there.
    run(concat({primary(good), primary(candidate)}));
    const uint32_t expected_tow = c.accepted ? candidate.tow : 1000;
    EXPECT_EQ(rcvr_status.tow, expected_tow);
    char tow_line[16];
    std::snprintf(tow_line, sizeof tow_line, "TOW:%7lu", static_cast<unsigned long>(expected_tow));
    EXPECT_EQ(screen_text(4, 0, 11), tow_line);
    // A refused report must not leave part of itself behind: the clock still shows the time of the
    // good one.
    if (!c.accepted) {
      EXPECT_EQ(screen_text(1, 0, 8), "12:00:00");
    }
  }
}

TEST_F(PrimaryTiming, FramingFaultDropsTheReport) {
  Primary good;
  good.tow = 1000;
  Primary bad;
  bad.tow = 2000;
  // The values of this report are plausible and only the extra byte at its end is wrong, so the
  // refusal comes from the packet's length and not from the range tests.
  run(concat({primary(good), frame(0x8F, primary_payload(bad).u8(0))}));
  EXPECT_EQ(rcvr_status.tow, 1000u);
  EXPECT_EQ(screen_text(4, 0, 11), "TOW:   1000");
}

TEST_F(PrimaryTiming, LeapSecondWritesItsBlockBeforeTheRowOfThatSecond) {
  log_open();
  // 172800 is 2 x 86400, the end of Tuesday. The time of week runs on through second 60 without a
  // break, from 172799 to 172801.
  Primary last = at(23, 59, 60, 172800);
  last.month = 6;
  last.day = 30;
  last.flags = 0x00;
  Primary before = last;
  before.seconds = 59;
  before.tow = 172799;
  Primary after = at(0, 0, 0, 172801);
  after.month = 7;
  after.day = 1;
  run(concat({second(before), second(last), second(after)}));
  const std::vector<std::string> lines = log_lines();
  // Four header lines, the row of 23:59:59, a block of three, the row of 23:59:60, a second header
  // of four and the row of 00:00:00 make 14. Any additional block would change the count.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[4].substr(0, 8), "23:59:59");
  EXPECT_EQ(lines[5], "#");
  EXPECT_EQ(lines[6], "#! Leapsecond: 23:59:60 GPS   30 Jun 2015 - interval 1 seconds");
  EXPECT_EQ(lines[7], "#");
  EXPECT_EQ(lines[8].substr(0, 8), "23:59:60");
  EXPECT_EQ(screen_text(1, 0, 12), "00:00:00 GPS");
  // A new hour: header again, then the row of 00:00:00; no second block.
  EXPECT_EQ(lines[10], "#  00:00:00 GPS   01 Jul 2015 - interval 1 seconds");
  EXPECT_EQ(lines[13].substr(0, 8), "00:00:00");
}

TEST_F(PrimaryTiming, TwoReportsAtSecondZeroInARowAreALeapSecond) {
  log_open();
  // The first report of the run at second 0 is not one: no second came before.
  run(concat({second(at(12, 0, 0, 1000)), second(at(12, 0, 0, 1001)), second(at(12, 0, 1, 1002))}));
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[4].substr(0, 16), "12:00:00    1000");
  EXPECT_EQ(lines[6], "#! Leapsecond: 12:00:00 GPS   20 Jun 2015 - interval 1 seconds");
  EXPECT_EQ(lines[8].substr(0, 16), "12:00:00    1001");
}

TEST_F(PrimaryTiming, UtcOffsetChangeIsLoggedBetweenAcceptedReports) {
  log_open();
  Primary first = at(12, 0, 1, 1001);
  Primary changed = at(12, 0, 2, 1002);
  changed.utc_offset = 17;
  Primary dropped = at(12, 0, 3, 1003);
  dropped.utc_offset = 18;
  // Month 13 gets the whole report refused, and its offset of 18 must go with it. Had the offset
  // been taken first, the log would hold a block for 18.
  dropped.month = 13;
  // The sequence of offsets taken over is 16, 17, 16, which gives two blocks. The supplemental
  // report after the dropped primary still makes its row, with the time left from 1002.
  run(concat({second(first), second(changed), second(dropped), second(at(12, 0, 4, 1004))}));
  const std::vector<std::string> lines = log_lines();
  // The first report writes no block: the offset was not known before it.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[5], "#");
  EXPECT_EQ(lines[6], "#! New UTC offset: 17 seconds");
  EXPECT_EQ(lines[7], "#");
  EXPECT_EQ(lines[8].substr(0, 16), "12:00:02    1002");
  // The dropped report's 18 is not taken over; its row repeats 12:00:02.
  EXPECT_EQ(lines[9].substr(0, 16), "12:00:02    1002");
  // A repeated time of week parts the stability record, at both ends.
  EXPECT_EQ(lines[10], "#! stability gap: tow 1002 after tow 1002, new segment");
  EXPECT_EQ(lines[15], "#! stability gap: tow 1004 after tow 1002, new segment");
  // Back to 16: a block for the change from 17.
  EXPECT_EQ(lines[12], "#! New UTC offset: 16 seconds");
  EXPECT_EQ(rcvr_status.utc_offset, 16);
  EXPECT_EQ(screen_text(5, 0, 11), "UTC ofs: 16");
}

TEST_F(PrimaryTiming, UtcOffsetChangeWhileTheLogIsClosedIsNotWrittenLater) {
  Primary changed = at(12, 0, 2, 1002);
  changed.utc_offset = 17;
  // The change from 16 to 17 is taken over here, with no log open to record it. The next run
  // begins with 17 already known, so the same offset is no change.
  run(concat({second(at(12, 0, 1, 1001)), second(changed)}));
  log_open();
  Primary same = at(12, 0, 3, 1003);
  same.utc_offset = 17;
  run(second(same));
  EXPECT_EQ(log_text().find("UTC offset"), std::string::npos);
  // Four header lines and one row, with no room for a block.
  EXPECT_EQ(log_lines().size(), 5u);
}

TEST_F(PrimaryTiming, TimeReferenceChangeStartsANewHeader) {
  log_open();
  Primary utc = at(12, 0, 2, 1002);
  utc.flags = 0x01;
  // Both reports lie in the same hour, so the second header can only come from the change of the
  // reference from GPS to UTC.
  run(concat({second(at(12, 0, 1, 1001)), second(utc)}));
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "#  12:00:01 GPS   20 Jun 2015 - interval 1 seconds");
  EXPECT_EQ(lines[5], "#");
  EXPECT_EQ(lines[6], "#  12:00:02 UTC   20 Jun 2015 - interval 1 seconds");
  EXPECT_EQ(lines[9].substr(0, 8), "12:00:02");
  EXPECT_EQ(screen_text(4, 38, 14), "Log:     1 sec");
}

TEST_F(PrimaryTiming, RecordedDatesBeforeTheRolloverAreMovedForward) {
  const std::string capture = capture_path("python-tsip-thunderbolt.bin");
  // The log of the capture as it is, made by the program in a folder of its own.
  const RunResult original = run_vdoc({"/y=" + capture, "/b", "/l"}, {.dir = folder.path() + "/original"});
  ASSERT_EQ(original.status, 0);
  Bytes reference = read_file(folder.path() + "/original/RIZED.LOG");
  ASSERT_FALSE(reference.empty());
  // The run here does not shut down, so it has no stability tables at the end.
  const std::string exit_tables = "#\n#  PPS ADEV over";
  const auto tables = std::search(reference.begin(), reference.end(), exit_tables.begin(), exit_tables.end());
  // Without this check a missing marker would make the erase below remove nothing, and the failure
  // would show up only as two logs that differ.
  ASSERT_NE(tables, reference.end());
  reference.erase(tables, reference.end());

  // The same receiver with old firmware reports 4 Nov 1995, week 825.
  const Bytes moved = moved_back(read_file(capture), 1);
  const std::vector<Packet> packets = split_packets(moved);
  // Makes sure that the packet whose year is read next is a primary timing report, since the index
  // 1 depends on the capture.
  ASSERT_EQ(packets[1].payload[0], 0xAB);
  EXPECT_EQ(packets[1].payload[15] << 8 | packets[1].payload[16], 1995);
  log_open();
  run(moved);
  // The logs must match byte for byte, so the correction has to reach the header dates and any
  // other line made from the date, not just the panel.
  EXPECT_EQ(read_file("RIZED.LOG"), reference);
  EXPECT_EQ(screen_text(2, 0, 11), "20 Jun 2015");
  EXPECT_EQ(screen_text(3, 0, 11), "Week:  1849");
}

TEST_F(PrimaryTiming, RecordedDatesTwoCyclesBackAreMovedTwice) {
  const Bytes capture = read_capture("gpsd-trimble-smt-360.bin");
  run(moved_back(capture, 2));  // March 1980
  EXPECT_EQ(screen_text(1, 0, 12), "18:39:27 GPS");
  EXPECT_EQ(screen_text(2, 0, 11), "22 Oct 2019");
  // A single cycle would end at 2076 - 1024 = 1052, so this line proves that both were added, and
  // that the week number moves together with the date.
  EXPECT_EQ(screen_text(3, 0, 11), "Week:  2076");
}

TEST_F(PrimaryTiming, LiveDatesAreBroughtNearestTheHostClock) {
  using namespace std::chrono;
  // The host date is read once, and the reported date and the expected one both derive from it.
  const sys_days today = floor<days>(system_clock::now());
  const year_month_day now{today};
  struct Case {
    const char* name;
    int cycles_back;
  };
  for (const Case c : {Case{"current firmware", 0}, Case{"one rollover", 1}, Case{"two rollovers", 2}}) {
    SCOPED_TRACE(c.name);
    // Zero, 7168 or 14336 days back. Each case has to come out as today's date, since the host
    // clock is nearest to that one.
    const year_month_day reported{today - days{7168 * c.cycles_back}};
    Primary p;
    p.year = static_cast<uint16_t>(static_cast<int>(reported.year()));
    p.month = static_cast<uint8_t>(static_cast<unsigned>(reported.month()));
    p.day = static_cast<uint8_t>(static_cast<unsigned>(reported.day()));
    // Whole weeks since 6 January 1980, the start of GPS time: 20 June 2015 is 12949 days on, and
    // 12949 / 7 gives 1849. The reported week drops by 1024 per cycle, in step with the date.
    p.week = static_cast<uint16_t>((today - sys_days{year{1980} / January / 6}).count() / 7 - 1024 * c.cycles_back);
    // The live variant matters: a replayed recording has no claim on the host clock and is only
    // moved until its date is in 2008 or later.
    run_main_loop_live(concat({sync_end, primary(p)}));
    EXPECT_EQ(rcvr_status.year, static_cast<int>(now.year()));
    EXPECT_EQ(rcvr_status.month, static_cast<unsigned>(now.month()));
    EXPECT_EQ(rcvr_status.day, static_cast<unsigned>(now.day()));
    char week_line[16];
    std::snprintf(week_line, sizeof week_line, "Week: %5u",
                  static_cast<unsigned>((today - sys_days{year{1980} / January / 6}).count() / 7));
    EXPECT_EQ(screen_text(3, 0, 11), week_line);
  }
}

TEST(WeekRollover, CyclesToAdd) {
  using namespace std::chrono;
  // Midnight UTC at the start of the given day, so the cases do not depend on the real clock.
  const auto host = [](int y, unsigned m, unsigned d) { return system_clock::time_point{sys_days{year{y} / m / d}}; };
  struct Case {
    const char* name;
    int year;
    unsigned month, day;
    bool live;
    system_clock::time_point now;
    int cycles;
  };
  // For recordings, 1 June 1987 plus 7168 days is 15 January 2007, still before 2008, so a second
  // cycle is added. For live dates the distance decides: 20 June 2015 lies over ten years before
  // March 2026, but one cycle on, 3 February 2035, is under nine years away. The lower bound of
  // 2008 holds in both modes, and the result is never negative.
  const Case cases[] = {
      {"recording in 2015 stays", 2015, 6, 20, false, host(2026, 1, 1), 0},
      {"recording in 2007 moves once", 2007, 12, 31, false, host(2026, 1, 1), 1},
      {"recording in 1987 moves twice", 1987, 6, 1, false, host(2026, 1, 1), 2},
      {"before the GPS epoch stays", 1980, 1, 5, false, host(2026, 1, 1), 0},
      {"the GPS epoch itself moves", 1980, 1, 6, false, host(2026, 1, 1), 2},
      {"live, right date", 2026, 3, 1, true, host(2026, 3, 1), 0},
      {"live, one cycle behind", 2006, 7, 16, true, host(2026, 3, 1), 1},
      {"live in 2015 under a 2026 clock: nearer one cycle on", 2015, 6, 20, true, host(2026, 3, 1), 1},
      {"live in 2020 under a 2026 clock: nearer as it is", 2020, 6, 20, true, host(2026, 3, 1), 0},
      {"live, never moved back for a clock far behind", 2026, 3, 1, true, host(1970, 1, 1), 0},
      {"live under an unset clock: still 2008 or later", 2007, 3, 1, true, host(1970, 1, 1), 1},
  };
  // The 43200 passed for each case is noon in seconds of the day.
  for (const Case& c : cases)
    EXPECT_EQ(rollover_cycles(c.year, c.month, c.day, 43200, c.live, c.now), c.cycles) << c.name;
}
