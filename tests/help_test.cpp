// The help screen: its lines, their variable texts, and where it stands on
// each screen size and in text mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/video.h"
#include "keys/keys.h"
#include "log/log.h"
#include "screen/graph.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "support/key_session.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Opens the help screen with key presses and reads its cells back from the text page where it
// should stand. The expected wording sits in tables and the expected rows in a Placement;
// expect_help_at compares both with the screen for one layout. The remaining tests cover lines
// that change with the settings, the small screen's tighter layout, and the main page behind the
// help in text mode. Settings are globals put in place before the KeySession is built. A letter
// pressed while the help is open just closes it, so the order of keys matters.
const std::string title = "Vellacor's Disciplined Oscillator Controller Program.  Rev 0.05 - 27 Jan 2009";
const std::string any_key = "Press any key to continue...";

// The i, j and l lines depend on settings: this wording belongs to a 1 second interval, GPS timing
// and no open log. An index here is a row offset, and expect_help_at reads both columns with a
// fixed bound of 11, so adding a key means changing that bound too.
const char* const first_column[] = {
    "a - toggle Adev/oadev mode",          "c - toggle sat Count graph on/off",
    "d - toggle oscillator Disciplining",  "e - save current config to EEPROM",
    "f - toggle filter (p/s/a/k)",         "g - use GPS times",
    "h - toggle manual Holdover mode",     "i - set plot interval to 10 seconds",
    "j - Jam sync PPS to GPS time",        "k - cold start (power up) reset unit",
    "l - write log file",
};
const char* const second_column[] = {
    "o - toggle OSC error graph on/off",     "p - toggle PPS enable",
    "r - Redraw graph",                      "s - start Survey and save results",
    "u - use UTC times",                     "w - Warm reset unit and do self test",
    "z - lock dac/temp plot Zero reference", "+ - sync PPS rising edge to GPS",
    "- - sync PPS falling edge to GPS",      "^ - toggle OSC polarity",
    "! - hard reset to Factory state",
};
const char* const long_scroll[] = {
    "HOME - scroll plot to beginning of data", "PG UP - scroll plot back one screen",
    "PG DN - scroll plot forward one screen",  "LEFT - scroll plot back one division",
    "RIGHT - scroll plot forward one division", "END - return plotting back to normal",
};
// Starting at column 80 of 100 leaves 20 cells, and the RIGHT text fills exactly 20 with its
// trailing blank.
const char* const short_scroll[] = {
    "HOME - scroll plot", "PG UP - scroll plot", "PG DN - scroll plot",
    "LEFT - scroll plot", "RIGHT - scroll plot ", "END - end scroll",
};

struct Placement {
  char screen_size;
  uint16_t text_mode;
  int page;
  int title_row;
  bool any_key_line;
  int columns_row;
  const char* const* scroll;  // third column; null: none
};

void expect_help_at(const Placement& p) {
  EXPECT_TRUE(shows(p.page, p.title_row, 0, title, 9));
  if (p.any_key_line) {
    EXPECT_TRUE(shows(p.page, p.title_row + 1, 0, any_key, 9));
  }
  for (int i = 0; i < 11; ++i) {
    EXPECT_TRUE(shows(p.page, p.columns_row + i, 0, first_column[i], 9)) << i;
    EXPECT_TRUE(shows(p.page, p.columns_row + i, 40, second_column[i], 9)) << i;
  }
  EXPECT_TRUE(shows(p.page, p.columns_row + 11, 0, "ESC - leave the program (twice from here)", 9));
  for (int i = 0; i < 6; ++i) {
    if (p.scroll) {
      EXPECT_TRUE(shows(p.page, p.columns_row + i, 80, p.scroll[i], 9)) << i;
    } else {
      // Without a third column these cells must hold plain blanks in 7, not the 9 of the help
      // texts.
      EXPECT_TRUE(shows(p.page, p.columns_row + i, 80, "    ", 7)) << i;
    }
  }
  // The stability keys: under the scroll keys, or in text mode under the columns.
  const bool short_texts = p.scroll == short_scroll;
  // On the medium screen 31 + 7 = 38, one row clear of the scroll lines at 31 to 36. In text mode
  // 3 + 13 = 16, one row clear of the ESC line at 14.
  const int stab_row = p.scroll ? p.columns_row + 7 : p.columns_row + 13;
  const int stab_col = p.scroll ? 80 : 0;
  EXPECT_TRUE(shows(p.page, stab_row, stab_col, short_texts ? "n - restart stats" : "n - restart the stability statistics", 9));
  EXPECT_TRUE(shows(p.page, stab_row + 1, stab_col, short_texts ? "v - next stab kind" : "v - stability tables: next kind", 9));
  EXPECT_TRUE(
      shows(p.page, stab_row + 2, stab_col, short_texts ? "m - write records" : "m - write phase and frequency records", 9));
}

}  // namespace

TEST(HelpScreen, PlacementOnEachLayout) {
  const Placement cases[] = {
      // 1024x768: title one row above the plot area (row 29), columns two rows lower.
      {'m', 0, 0, 28, true, 31, long_scroll},
      {'l', 0, 0, 28, true, 31, long_scroll},
      // 800x600: the plot area is 12 rows high, so no "any key" line; 100 columns.
      {'s', 0, 0, 24, false, 25, short_scroll},
      // Text mode: a page of its own, no third column.
      {'m', 2, 1, 0, true, 3, nullptr},
  };
  for (const Placement& p : cases) {
    SCOPED_TRACE(std::string("size ") + p.screen_size + " text mode " + std::to_string(p.text_mode));
    options.screen_size = p.screen_size;
    run_switches.text_mode = p.text_mode;
    KeySession s;
    s.press('x');
    expect_help_at(p);
    EXPECT_EQ(screen.display_page, p.page);
    // Viewing and writing are separate: in text mode page 1 is on view while the write page is
    // still 0.
    EXPECT_EQ(screen.write_page, 0);
    // Closes the help, so no round ends with it still showing.
    s.press(' ');
  }
}

TEST(HelpScreen, SmallScreenHasNoAnyKeyLine) {
  options.screen_size = 's';
  KeySession s;
  s.press('?');
  // Row 25 is where the "any key" line would stand in the other layouts (title row plus one); here
  // the first key takes it.
  EXPECT_TRUE(shows(0, 24 + 1, 0, first_column[0], 9));
  EXPECT_EQ(text_at(0, 24 + 2, 0, any_key.size()).find("Press"), std::string::npos);
}

TEST(HelpScreen, TextModeLeavesTheMainPageAlone) {
  run_switches.text_mode = 2;
  KeySession s;
  // Row 3 is also where the help's columns begin in text mode, so help drawn on page 0 by mistake
  // would overwrite this text.
  draw_text(3, 0, GREEN, "time panel");
  s.press('x');
  EXPECT_TRUE(shows(0, 3, 0, "time panel", 2));
  EXPECT_EQ(screen.display_page, 1);
  s.press('x');
  EXPECT_EQ(screen.display_page, 0);
}

TEST(HelpScreen, LinesFollowTheSettings) {
  // Each value is the opposite of what the tables assume, as a line names what its key would do
  // next: at 10 seconds, i offers 1 second.
  run_switches.plot_interval = 10.0f;
  rcvr_status.timing_mode = 0x02;
  graph.float_zero_ref = false;
  log_state.log_file = std::tmpfile();
  ASSERT_NE(log_state.log_file, nullptr);
  KeySession s;
  s.press('x');
  EXPECT_TRUE(shows(0, 31 + 7, 0, "i - set plot interval to 1 second", 9));
  EXPECT_TRUE(shows(0, 31 + 8, 0, "j - Jam sync PPS to UTC time", 9));
  EXPECT_TRUE(shows(0, 31 + 10, 0, "l - close log file", 9));
  EXPECT_TRUE(shows(0, 31 + 6, 40, "z - float dac/temp plot Zero reference", 9));
  // After the log is closed the line reads the other way next time.
  s.type("xlx");
  // In "xlx" the first x closes the help, l then reaches the log command, and the last x opens the
  // help again. Without the first x, the l would be spent on closing the help.
  EXPECT_EQ(log_state.log_file, nullptr);
  EXPECT_TRUE(shows(0, 31 + 10, 0, "l - write log file", 9));
}
