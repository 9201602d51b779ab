// The log's status-change lines for the four status codes and the two
// alarm words.
#include <gtest/gtest.h>

#include "log/log.h"
#include "support/harness.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Feeds made-up and recorded receiver reports through the main loop and checks the "#!" lines that
// appear in the log. A status line is written when a code or an alarm word differs from the one
// remembered from the report before, so the tests send reports in pairs and look at what the
// second one adds. The fixture gives each test a prepared program, but the tests open the log
// themselves, because the moment of opening decides what is written.
class LogStatus : public testing::Test {
 protected:
  TempFolder folder;
  void SetUp() override { prepare_program(); }
  // Start-up synchronisation discards input up to the first packet end. Each call enters the main
  // loop anew, so without sync_end in front the first report would be lost.
  static void run(const Bytes& reports) { run_main_loop(concat({sync_end, reports})); }
};

// The "#!" lines of the log.
std::vector<std::string> event_lines() {
  std::vector<std::string> events;
  // Matching at position 0 only keeps lines that begin with "#!"; header lines, which begin with a
  // plain "#", and data rows drop out.
  for (const std::string& l : log_lines())
    if (l.rfind("#!", 0) == 0) events.push_back(l);
  return events;
}

// The primary report carries the time of week that ends the event lines, the supplemental one the
// codes and alarm words.
Bytes second(uint32_t tow, const Supplemental& s) { return concat({primary(primary_at_tow(tow)), supplemental(s)});
}

}  // namespace

TEST_F(LogStatus, EachChangeWritesOneLineByItsNewValue) {
  struct Case {
    const char* name;
    void (*before)(Supplemental&);
    void (*after)(Supplemental&);
    // The loop appends the tail, ": at tow " and the time of week, since that depends on the
    // case's place in the table.
    const char* line;  // without the tail
  };
  // A lambda without captures converts to a plain function pointer, so this one can fill either
  // the before or the after slot and leave the default report as it is.
  const auto none = [](Supplemental&) {};
  // Unknown codes are shown as numbers: mode 200 in decimal, gps status 42 in hex as 2A. Alarm
  // lines print the whole new word but name only bits that changed: 0011 to 0019 differs in 0008,
  // so only FPGA appears. A change in bits without a text still writes a line.
  const Case cases[] = {
      {"mode 0", none, [](Supplemental& s) { s.rcvr_mode = 0; }, "#! new reciever mode: 2D/3D"},
      {"mode 6", none, [](Supplemental& s) { s.rcvr_mode = 6; }, "#! new reciever mode: 2D clock hold"},
      {"mode 2", none, [](Supplemental& s) { s.rcvr_mode = 2; }, "#! new reciever mode: ?2?"},
      {"mode 200", none, [](Supplemental& s) { s.rcvr_mode = 200; }, "#! new reciever mode: ?200?"},
      {"mode back to 7", [](Supplemental& s) { s.rcvr_mode = 4; }, none,
       "#! new reciever mode: Overdetermined clock"},
      {"gps 12", none, [](Supplemental& s) { s.gps_status = 12; }, "#! new gps status: chosen sat unusable"},
      {"gps 16", none, [](Supplemental& s) { s.gps_status = 16; }, "#! new gps status: TRAIM rejected fix"},
      {"gps 42", none, [](Supplemental& s) { s.gps_status = 42; }, "#! new gps status: ?2A?"},
      {"gps back to 0", [](Supplemental& s) { s.gps_status = 8; }, none, "#! new gps status: Doing fixes"},
      {"discipline 4", none, [](Supplemental& s) { s.disc_mode = 4; }, "#! new discipline mode: Recovery mode"},
      {"discipline 5", none, [](Supplemental& s) { s.disc_mode = 5; }, "#! new discipline mode: ?5?"},
      {"discipline 6", none, [](Supplemental& s) { s.disc_mode = 6; }, "#! new discipline mode: Disabled"},
      {"activity 4", none, [](Supplemental& s) { s.disc_activity = 4; },
       "#! new discipline state: Initializing loop filter"},
      {"activity 7", none, [](Supplemental& s) { s.disc_activity = 7; }, "#! new discipline state: ?07?"},
      {"activity 6", none, [](Supplemental& s) { s.disc_activity = 6; }, "#! new discipline state: Inactive"},
      {"critical ROM", none, [](Supplemental& s) { s.critical_alarms = 0x0001; },
       "#! new critical alarm state 0001:    ROM:BAD"},
      {"critical all", none, [](Supplemental& s) { s.critical_alarms = 0x001F; },
       "#! new critical alarm state 001F:    ROM:BAD  RAM:BAD  Power:BAD  FPGA:BAD  OSC: BAD"},
      {"critical all clear", [](Supplemental& s) { s.critical_alarms = 0x001F; }, none,
       "#! new critical alarm state 0000:    ROM:OK  RAM:OK  Power:OK   FPGA:OK   OSC: OK "},
      {"critical FPGA in a word with more set", [](Supplemental& s) { s.critical_alarms = 0x0011; },
       [](Supplemental& s) { s.critical_alarms = 0x0019; }, "#! new critical alarm state 0019:    FPGA:BAD"},
      {"critical bit 5 only", none, [](Supplemental& s) { s.critical_alarms = 0x0020; },
       "#! new critical alarm state 0020:  "},
      {"minor antenna open and short", none, [](Supplemental& s) { s.minor_alarms = 0x0006; },
       "#! new minor alarm state 0006:  Antenna open   "},
      {"minor antenna open to short", [](Supplemental& s) { s.minor_alarms = 0x0002; },
       [](Supplemental& s) { s.minor_alarms = 0x0004; }, "#! new minor alarm state 0004:  Antenna short   "},
      {"minor antenna back", [](Supplemental& s) { s.minor_alarms = 0x0002; }, none,
       "#! new minor alarm state 0000:  Antenna OK   "},
      {"minor upper rows", none, [](Supplemental& s) { s.minor_alarms = 0x0FD9; },
       "#! new minor alarm state 0FD9:  OSC age alarm   No sats usable   Undisciplined   No saved posn   "
       "LEAP PENDING!    Test mode set    Saved posn BAD   EEPROM corrupt   No almanac    "},
      {"minor upper rows clear", [](Supplemental& s) { s.minor_alarms = 0x0FD9; }, none,
       "#! new minor alarm state 0000:  OSC age normal   Tracking sats   Discipline OK   Position saved   "
       "No leap second   Normal op mode   Saved posn OK    EEPROM data OK   Almanac OK    "},
      {"minor survey and undefined bits", none, [](Supplemental& s) { s.minor_alarms = 0xF020; },
       "#! new minor alarm state F020:  "},
  };
  log_open();
  uint32_t tow = 1000;
  run(second(tow, Supplemental{}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Supplemental before, after;
    // Both reports start from defaults, so after does not build on before; a bit meant to stay set
    // must be set in both.
    c.before(before);
    c.after(after);
    run(second(++tow, before));
    // Counted after the before report, which may have written a line of its own.
    const size_t seen = event_lines().size();
    run(second(++tow, after));
    const std::vector<std::string> events = event_lines();
    ASSERT_EQ(events.size(), seen + 1);
    EXPECT_EQ(events.back(), std::string(c.line) + ": at tow " + std::to_string(tow));
    // Back to the defaults, so that the next case starts from a known state. Each case uses three
    // seconds: the first checks tow 1002, the second 1005.
    run(second(++tow, Supplemental{}));
  }
}

TEST_F(LogStatus, FirstReportComparesWithTheStartValuesButNotItsAlarms) {
  log_open();
  Supplemental s;
  s.rcvr_mode = 4;
  s.gps_status = 8;
  s.disc_mode = 1;
  s.disc_activity = 2;
  // Both alarm words are non-zero, so the count of four lines below shows that a first report's
  // alarms are not logged.
  s.critical_alarms = 0x0010;
  s.minor_alarms = 0x0008;
  // Time of week 2000 is 33 minutes 20 seconds, hence the row at 00:33:20, which follows the four
  // header lines.
  run(second(2000, s));
  const std::vector<std::string> events = event_lines();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "#! new reciever mode: 3D: at tow 2000");
  EXPECT_EQ(events[1], "#! new gps status: No usable sats: at tow 2000");
  EXPECT_EQ(events[2], "#! new discipline mode: Power-up: at tow 2000");
  EXPECT_EQ(events[3], "#! new discipline state: Frequency locking: at tow 2000");
  // The lines come after the row of their second.
  EXPECT_EQ(log_lines()[4].substr(0, 8), "00:33:20");
}

TEST_F(LogStatus, LockedReceiverAtStartWritesNothing) {
  log_open();
  // The first report is compared with the start values and the second with the first, so the
  // default report must match the start values.
  run(concat({second(2000, Supplemental{}), second(2001, Supplemental{})}));
  EXPECT_TRUE(event_lines().empty());
}

TEST_F(LogStatus, ChangesWhileTheLogIsClosedAreNotWrittenLater) {
  Supplemental changed;
  changed.gps_status = 1;
  changed.minor_alarms = 0x0002;
  // With the log closed, the change is still remembered. The report at 2002 then equals the
  // remembered one and writes nothing, though it differs from the start values.
  run(concat({second(2000, Supplemental{}), second(2001, changed)}));
  log_open();
  run(second(2002, changed));
  EXPECT_TRUE(event_lines().empty());
}

TEST_F(LogStatus, RealReceiverLosingItsAntenna) {
  log_open();
  run(read_capture("gpsd-trimble-ressmt360-dr.bin"));
  // Comparing the whole list also fixes the order: within one second the gps status comes before
  // the alarms. From 0002 to 000A only bit 0008 changes, so the antenna is not named again.
  const std::vector<std::string> expected = {
      "#! new minor alarm state 0002:  Antenna open   : at tow 254143",
      "#! new gps status: No usable sats: at tow 254149",
      "#! new minor alarm state 000A:  No sats usable   : at tow 254149",
      "#! new gps status: Doing fixes: at tow 254151",
      "#! new minor alarm state 0002:  Tracking sats   : at tow 254151",
      "#! new minor alarm state 0000:  Antenna OK   : at tow 254153",
  };
  EXPECT_EQ(event_lines(), expected);
}
