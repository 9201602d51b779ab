// The receiver status panel: every place, its texts, colours and fallbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "core/options.h"
#include "display/panel_text.h"
#include "log/log.h"
#include "reports/satellites.h"
#include "reports/status_panel.h"
#include "state/panels_state.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// The program is prepared once per test, not per run. The screen and the receiver state therefore
// carry over from one run() to the next within a test, which several tests below rely on.
class StatusPanel : public testing::Test {
 protected:
  void SetUp() override { prepare_program(); }
  static void run(const Supplemental& s) { run_main_loop(concat({sync_end, supplemental(s)})); }
};

// A text expected at a screen position, with one colour for all its characters.
struct Place {
  int row, col;
  std::string text;
  int colour;
};

void expect_places(const std::vector<Place>& places) {
  for (const Place& p : places) {
    // Only as many cells as the text has are read, so "Lat:" checks a label without its number.
    // Trailing blanks in a text do count: they show that the field is padded and a longer earlier
    // text is wiped.
    EXPECT_EQ(screen_text(p.row, p.col, static_cast<int>(p.text.size())), p.text)
        << "at " << p.row << "," << p.col;
    for (size_t i = 0; i < p.text.size(); ++i)
      EXPECT_EQ(screen_colour(p.row, p.col + static_cast<int>(i)), p.colour) << "at " << p.row << "," << p.col;
  }
}

// The degree sign in code page 437. It is a string of its own because a hex escape takes in all
// hex digits after it: written directly before "C", it would be read as \xF8C.
const std::string DEG = "\xF8";
// Code page 437's up and down arrows, which mark the edge in use.
const std::string UP = "\x18", DOWN = "\x19";

}  // namespace

TEST_F(StatusPanel, LockedThunderboltCapture) {
  // These fields are set by hand before the capture is played: the PPS line is grey only with the
  // output on, and the sample count and "Save position" come from the other two.
  rcvr_status.pps_output_on = 1;
  rcvr_status.survey_length = 2000;
  rcvr_status.survey_save = 1;
  run_main_loop(concat({sync_end, read_capture("python-tsip-thunderbolt.bin")}));
  expect_places({
      {7, 0, "Overdetermined clock", GREEN},
      {8, 0, "Lat:  37.78524662" + DEG + " S", GREY},
      {9, 0, "Lon: 145.12535452" + DEG + " E", GREY},
      {10, 0, "Alt: 157.548527137 m ", GREY},
      {7, 24, "Survey data: ", DARK_GREY},
      {8, 24, "Samples: 2000", DARK_GREY},
      {9, 24, "Progress:100%", DARK_GREY},
      {10, 24, "Save position", DARK_GREY},
      {7, 40, "Discipline mode:", GREY},
      {8, 40, "Normal          ", GREEN},
      {9, 40, "Holdover: 0 secs    ", GREEN},
      {10, 40, "Doing fixes     ", GREEN},
      {0, 15, "Phase locked  ", GREEN},
      {1, 15, "DAC:   0.889330 V", GREY},
      {2, 15, "Temp: 42.749981 " + DEG + "C", GREY},
      {3, 15, "Osc" + UP + "   0.003279 ppb", GREY},
      {4, 15, "PPS" + UP + "   9.215474 ns", GREY},
      {0, 66, "ROM:  OK ", GREEN},
      {4, 66, "OSC:  OK ", GREEN},
      {6, 66, "OSC age normal", GREEN},
      {7, 66, "Antenna OK    ", GREEN},
      {10, 66, "No saved posn ", LIGHT_RED},  // minor alarms 0x00C0
      {11, 66, "LEAP PENDING! ", YELLOW},
      {15, 66, "Almanac OK    ", GREEN},
      {16, 66, "              ", GREY},
  });
}

TEST_F(StatusPanel, TextsAndColoursByCode) {
  // A case changes a default report and lists only the places that the change should affect.
  struct Case {
    const char* name;
    void (*change)(Supplemental&);
    std::vector<Place> places;
  };
  // Some expected texts follow from widths and masks. "Holdover: " and the ten digits of
  // 4294967295 fill all 20 columns from 40 to 59, so " secs" is dropped and column 60 stays blank.
  // Row 16 shows the whole alarm word once it holds an undefined bit: 0x9C00 is shown as 9C00,
  // while 0x0C00, the EEPROM and almanac bits alone, leaves the row empty. 0x0DD8 lacks 0x0200, so
  // the saved position reads OK among the other alarms.
  const Case cases[] = {
      {"receiver mode 0", [](Supplemental& s) { s.rcvr_mode = 0; }, {{7, 0, "2D/3D positioning   ", GREEN}}},
      {"receiver mode 6", [](Supplemental& s) { s.rcvr_mode = 6; }, {{7, 0, "2D clock hold       ", GREEN}}},
      {"receiver mode 2", [](Supplemental& s) { s.rcvr_mode = 2; }, {{7, 0, "Receiver mode ?02?  ", LIGHT_RED}}},
      {"receiver mode 0xAB", [](Supplemental& s) { s.rcvr_mode = 0xAB; }, {{7, 0, "Receiver mode ?AB?  ", LIGHT_RED}}},
      {"discipline 1", [](Supplemental& s) { s.disc_mode = 1; }, {{8, 40, "Power-up        ", YELLOW}}},
      {"discipline 4", [](Supplemental& s) { s.disc_mode = 4; }, {{8, 40, "Recovery        ", YELLOW}}},
      {"discipline 5", [](Supplemental& s) { s.disc_mode = 5; }, {{8, 40, "Discipline ?05? ", YELLOW}}},
      {"discipline 6", [](Supplemental& s) { s.disc_mode = 6; }, {{8, 40, "Disabled        ", LIGHT_RED}}},
      {"gps 1", [](Supplemental& s) { s.gps_status = 1; }, {{10, 40, "No GPS time     ", LIGHT_RED}}},
      {"gps 11", [](Supplemental& s) { s.gps_status = 11; }, {{10, 40, "3 usable sats   ", LIGHT_RED}}},
      {"gps 12", [](Supplemental& s) { s.gps_status = 12; }, {{10, 40, "sat unusable    ", LIGHT_RED}}},
      {"gps 16", [](Supplemental& s) { s.gps_status = 16; }, {{10, 40, "TRAIM rejected  ", LIGHT_RED}}},
      {"gps 2", [](Supplemental& s) { s.gps_status = 2; }, {{10, 40, "GPS status:?02? ", YELLOW}}},
      {"activity 3", [](Supplemental& s) { s.disc_activity = 3; }, {{0, 15, "Placing PPS   ", YELLOW}}},
      {"activity 6", [](Supplemental& s) { s.disc_activity = 6; }, {{0, 15, "Discipline OFF", LIGHT_RED}}},
      {"activity 8", [](Supplemental& s) { s.disc_activity = 8; }, {{0, 15, "Recovery mode ", YELLOW}}},
      {"activity 7", [](Supplemental& s) { s.disc_activity = 7; }, {{0, 15, "Discipline: 07", LIGHT_RED}}},
      {"survey running", [](Supplemental& s) { s.minor_alarms = 0x0020; s.survey_progress = 45; },
       {{7, 24, "Doing Survey:", LIGHT_RED}, {8, 24, "Samples:    0", YELLOW}, {9, 24, "Progress: 45%", YELLOW},
        {10, 24, "Dont save pos", YELLOW}, {8, 0, "Lat:", YELLOW}, {10, 0, "Alt:", YELLOW}}},
      {"survey over", [](Supplemental&) {}, {{7, 24, "Survey data: ", DARK_GREY}, {8, 0, "Lat:", GREY}}},
      {"saved position questionable", [](Supplemental& s) { s.minor_alarms = 0x0200; },
       {{9, 0, "Lon:", YELLOW}, {13, 66, "Saved posn BAD", LIGHT_RED}}},
      {"holdover count cut to 20 characters", [](Supplemental& s) { s.holdover_secs = 4294967295u; },
       {{9, 40, "Holdover: 4294967295", GREEN}, {9, 60, " ", GREY}}},
      {"oscillator alarm", [](Supplemental& s) { s.critical_alarms = 0x0010; s.minor_alarms = 0x0001; },
       {{1, 15, "DAC:", LIGHT_RED}, {4, 66, "OSC:  BAD", LIGHT_RED}, {6, 66, "OSC age alarm ", LIGHT_RED}}},
      {"oscillator ageing", [](Supplemental& s) { s.minor_alarms = 0x0001; }, {{1, 15, "DAC:", YELLOW}}},
      {"critical alarms", [](Supplemental& s) { s.critical_alarms = 0x000F; },
       {{0, 66, "ROM:  BAD", LIGHT_RED}, {1, 66, "RAM:  BAD", LIGHT_RED}, {2, 66, "Power:BAD", LIGHT_RED}, {3, 66, "FPGA: BAD", LIGHT_RED},
        {4, 66, "OSC:  OK ", GREEN}}},
      {"both antenna bits", [](Supplemental& s) { s.minor_alarms = 0x0006; }, {{7, 66, "Antenna open  ", YELLOW}}},
      {"antenna short", [](Supplemental& s) { s.minor_alarms = 0x0004; }, {{7, 66, "Antenna short ", LIGHT_RED}}},
      {"minor alarms", [](Supplemental& s) { s.minor_alarms = 0x0DD8; },
       {{8, 66, "No sats usable", LIGHT_RED}, {9, 66, "Undisciplined ", LIGHT_RED}, {10, 66, "No saved posn ", LIGHT_RED},
        {11, 66, "LEAP PENDING! ", YELLOW}, {12, 66, "Test mode set ", LIGHT_RED}, {13, 66, "Saved posn OK ", GREEN},
        {14, 66, "EEPROM corrupt", LIGHT_RED}, {15, 66, "No almanac    ", YELLOW}}},
      {"undefined minor bits", [](Supplemental& s) { s.minor_alarms = 0x1000; },
       {{16, 66, "Alarm?: 1000  ", LIGHT_RED}}},
      {"undefined bits with EEPROM and almanac", [](Supplemental& s) { s.minor_alarms = 0x9C00; },
       {{16, 66, "Alarm?: 9C00  ", LIGHT_RED}}},
      {"EEPROM and almanac alone", [](Supplemental& s) { s.minor_alarms = 0x0C00; },
       {{16, 66, "              ", GREY}, {14, 66, "EEPROM corrupt", LIGHT_RED}, {15, 66, "No almanac    ", YELLOW}}},
      {"negative offsets", [](Supplemental& s) { s.osc_offset = -1.25f; s.pps_offset = -12.5f; },
       {{3, 19, "  -1.250000 ppb", GREY}, {4, 19, " -12.500000 ns", YELLOW}}},  // PPS output not known on
  };
  // The cases share one screen, so their order matters. "survey over" must directly follow "survey
  // running" to show the labels going back from yellow to grey. The long holdover count is green
  // only because no earlier case sets discipline mode 2 or 3; one placed before it would turn the
  // line yellow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh report for each case keeps one case's changes out of the next.
    Supplemental s;
    c.change(s);
    run(s);
    expect_places(c.places);
  }
}

TEST_F(StatusPanel, TemperatureColours) {
  // The values sit on both sides of each limit: red below 0, yellow from 0, grey from 10, yellow
  // again from 50 and red from 60. A limit belongs to the range above it, so 10.0 is already grey
  // and 60.0 already red.
  const std::pair<float, int> cases[] = {{-0.5f, LIGHT_RED}, {0.0f, YELLOW}, {9.99f, YELLOW}, {10.0f, GREY},
                                         {49.99f, GREY}, {50.0f, YELLOW}, {59.99f, YELLOW}, {60.0f, LIGHT_RED}};
  for (const auto& [t, colour] : cases) {
    Supplemental s;
    s.temperature = t;
    run(s);
    EXPECT_EQ(screen_colour(2, 15), colour) << t;
  }
}

TEST_F(StatusPanel, EdgeMarksAndPpsOutput) {
  // Edge 0 is drawn as the up arrow and 1 as the down arrow. On a twelve-channel receiver the
  // oscillator's arrow gives way to a colon, while the PPS arrow stays; the PPS line turns yellow
  // when its output is not on.
  struct Case {
    uint8_t osc_edge, pps_edge, pps_on;
    bool twelve_channels;
    std::string osc, pps;
    int pps_colour;
  };
  const Case cases[] = {
      {0, 0, 1, false, "Osc" + UP, "PPS" + UP, GREY},
      {1, 1, 1, false, "Osc" + DOWN, "PPS" + DOWN, GREY},
      {1, 0, 0, false, "Osc" + DOWN, "PPS" + UP, YELLOW},
      {1, 1, 1, true, "Osc:", "PPS" + DOWN, GREY},
  };
  for (const Case& c : cases) {
    // The edges and the output flag are not taken from the supplemental report here but set in the
    // state first; the run then redraws the lines from them. All four are assigned for each case,
    // so nothing is left from the one before.
    rcvr_status.osc_edge = c.osc_edge;
    rcvr_status.pps_edge = c.pps_edge;
    rcvr_status.pps_output_on = c.pps_on;
    rcvr_12ch = c.twelve_channels;
    run(Supplemental{});
    EXPECT_EQ(screen_text(3, 15, 4), c.osc);
    EXPECT_EQ(screen_text(4, 15, 4), c.pps);
    EXPECT_EQ(screen_colour(4, 15), c.pps_colour);
  }
}

TEST_F(StatusPanel, HoldoverLineStaysYellowAfterTheFirstHoldover) {
  // One report is reused, so the 75 seconds stay in it after the mode returns to normal. The line
  // is red during holdover, and afterwards yellow instead of green because panels.holdover_seen
  // stays set. The discipline mode sets that flag, not the count: the large count in the table
  // test above stays green in mode 0.
  Supplemental s;
  s.holdover_secs = 0;
  run(s);
  expect_places({{9, 40, "Holdover: 0 secs    ", GREEN}});
  s.disc_mode = 2;
  s.holdover_secs = 75;
  run(s);
  expect_places({{8, 40, "Auto holdover   ", LIGHT_RED}, {9, 40, "Holdover: 75 secs   ", LIGHT_RED}});
  s.disc_mode = 0;
  run(s);
  expect_places({{8, 40, "Normal          ", GREEN}, {9, 40, "Holdover: 75 secs   ", YELLOW}});
  EXPECT_TRUE(panels.holdover_seen);
  // The two lines are coloured by different rules: manual holdover has a yellow mode text but a
  // red count, where automatic holdover has both in red.
  s.disc_mode = 3;
  run(s);
  expect_places({{8, 40, "Manual holdover ", YELLOW}, {9, 40, "Holdover: 75 secs   ", LIGHT_RED}});
}

TEST_F(StatusPanel, TwelveChannelReceiverOnASmallScreenRaisesTheBlocks) {
  // SetUp has already prepared the program for the default screen, so it must be prepared again
  // for the new size to take effect.
  options.screen_size = 's';
  prepare_program();
  run(Supplemental{});
  EXPECT_EQ(status_row(), 7);
  // The flag alone moves the blocks on the next report: each place checked below is one row higher
  // than in the tests above, such as "Doing fixes" in row 9 instead of 10.
  rcvr_12ch = true;
  run(Supplemental{});
  EXPECT_EQ(status_row(), 6);
  expect_places({{6, 0, "Overdetermined clock", GREEN}, {7, 0, "Lat:", GREY}, {6, 24, "Survey data: ", DARK_GREY},
                 {6, 40, "Discipline mode:", GREY}, {9, 40, "Doing fixes     ", GREEN}});
}

TEST_F(StatusPanel, TwelveChannelReceiverOnAMediumScreenKeepsRowSeven) {
  // The counterpart of the test before: with the default screen size the same flag must not move
  // the blocks.
  rcvr_12ch = true;
  run(Supplemental{});
  EXPECT_EQ(status_row(), 7);
}

TEST_F(StatusPanel, FaultyReportIsNotDrawn) {
  // A good report draws mode 4 first. The faulty one carries mode 0, which would be drawn as
  // "2D/3D positioning", so the old text still standing shows that it was dropped.
  Supplemental s;
  s.rcvr_mode = 4;
  run(s);
  s.rcvr_mode = 0;
  run_main_loop(concat({sync_end, supplemental_with_fault(s)}));
  expect_places({{7, 0, "3D positioning      ", GREEN}});
}

TEST(FittedNumber, NormalValuesKeepTheirFormatLargeOnesAreHeldToTheWidth) {
  // A value that fits is right-aligned with its full precision. One too wide becomes the largest
  // number that fits behind a '>' or '<' mark, which costs one column: 12345.6 needs 12 characters
  // at precision 6, so width 11 gives ">9999.99999". The minus sign counts as well: -999.999999
  // just fits, -1000.0 becomes "<-999.99999". NaN is padded like a number.
  const struct {
    double v;
    int width, precision;
    const char* shown;
  } cases[] = {
      {9.215474, 11, 6, "   9.215474"},   {1234.5, 11, 6, "1234.500000"},  {-999.999999, 11, 6, "-999.999999"},
      {12345.6, 11, 6, ">9999.99999"},   {-1000.0, 11, 6, "<-999.99999"}, {1e30, 11, 6, ">9999.99999"},
      {-12345.0, 8, 2, "<-9999.9"},      {99999.99, 8, 2, "99999.99"},    {1e9, 3, 0, ">99"},
      {std::nan(""), 11, 6, "        nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(fitted_number(c.v, c.width, c.precision), c.shown) << c.v;
}

TEST_F(StatusPanel, HugeOffsetsStayInTheirFieldsClearOfTheLogLabelAndTheSerialNumber) {
  log_close();  // draws "Log: OFF"
  Supplemental s;
  // Both values are far too wide for the 11 columns of their numbers. With the label of 4 and the
  // unit, the oscillator line ends at column 33 and the PPS line at column 32, so the checks below
  // start right behind them, where an overflow would first show.
  s.pps_offset = 3.0e12f;
  s.osc_offset = -2.5e9f;
  run(s);
  expect_places({{3, 15, "Osc" + UP + "<-999.99999 ppb", GREY}, {4, 15, "PPS" + UP + ">9999.99999 ns", YELLOW}});
  EXPECT_EQ(screen_text(3, 34, 4), "    ");
  EXPECT_EQ(screen_text(4, 33, 19), "     Log: OFF      ");
  s.pps_offset = 9.5f;  // a normal value after a clamped one leaves nothing behind
  run(s);
  expect_places({{4, 15, "PPS" + UP + "   9.500000 ns", YELLOW}});
}
