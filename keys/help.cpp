/*
 * Draws the key list from fixed tables, asking each ChoiceText for its wording as it is drawn, so
 * the screen is a snapshot of the settings. In text mode it goes on display page 1; otherwise it
 * is laid over the graph from the plot area's corner, with a third column where the screen is wide
 * enough. Nothing here waits for a key or takes the help away again.
 */
#include "keys/help.h"

#include <cstdio>

#include "display/video.h"
#include "keys/choice_text.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr uint8_t HELP_COLOUR = LIGHT_BLUE;
constexpr int HELP_LINES = 11;
constexpr int SCROLL_LINES = 6;

// An entry with one string has no condition, so pick returns that string. With three, the first
// shows while the condition holds: an open log gives "close log file".
const ChoiceText first_column[HELP_LINES] = {
    {"a - toggle Adev/oadev mode"},
    {"c - toggle sat Count graph on/off"},
    {"d - toggle oscillator Disciplining"},
    {"e - save current config to EEPROM"},
    {"f - toggle filter (p/s/a/k)"},
    {"g - use GPS times"},
    {"h - toggle manual Holdover mode"},
    {"i - set plot interval to 10 seconds", "i - set plot interval to 1 second", plot_interval_is_1s},
    {"j - Jam sync PPS to UTC time", "j - Jam sync PPS to GPS time", pps_referenced_to_utc},
    {"k - cold start (power up) reset unit"},
    {"l - close log file", "l - write log file", log_is_open},
};

const ChoiceText second_column[HELP_LINES] = {
    {"o - toggle OSC error graph on/off"},
    {"p - toggle PPS enable"},
    {"r - Redraw graph"},
    {"s - start Survey and save results"},
    {"u - use UTC times"},
    {"w - Warm reset unit and do self test"},
    {"z - lock dac/temp plot Zero reference", "z - float dac/temp plot Zero reference", zero_ref_floating},
    {"+ - sync PPS rising edge to GPS"},
    {"- - sync PPS falling edge to GPS"},
    {"^ - toggle OSC polarity"},
    {"! - hard reset to Factory state"},
};

const char* const long_scroll_texts[SCROLL_LINES] = {
    "HOME - scroll plot to beginning of data", "PG UP - scroll plot back one screen",
    "PG DN - scroll plot forward one screen",  "LEFT - scroll plot back one division",
    "RIGHT - scroll plot forward one division", "END - return plotting back to normal",
};

// Must keep the order of long_scroll_texts, since one index picks from either table.
const char* const short_scroll_texts[SCROLL_LINES] = {
    "HOME - scroll plot", "PG UP - scroll plot", "PG DN - scroll plot",
    "LEFT - scroll plot", "RIGHT - scroll plot ", "END - end scroll",
};

// The stability keys, under the scroll keys (in text mode under the columns).
constexpr int STABILITY_LINES = 3;
const char* const long_stability_texts[STABILITY_LINES] = {
    "n - restart the stability statistics",
    "v - stability tables: next kind",
    "m - write phase and frequency records",
};
const char* const short_stability_texts[STABILITY_LINES] = {
    "n - restart stats",
    "v - next stab kind",
    "m - write records",
};

// Taking the array by reference fixes its length, so a table of another size does not compile.
void draw_column(int row, int col, const ChoiceText (&lines)[HELP_LINES]) {
  for (int i = 0; i < HELP_LINES; ++i) draw_text(row + i, col, HELP_COLOUR, lines[i].pick());
}

}  // namespace

void show_help() {
  const ScreenLayout& l = screen_layout;
  const bool text_mode = run_switches.text_mode != 0;
  const int c0 = l.plot_left / l.char_width;
  // Pixels become text rows by whole division: a plot_top of 100 with characters 16 high gives 6,
  // less 1 is row 5.
  int r0 = l.plot_top / l.char_height - 1;  // one text row above the plot area
  if (text_mode) {
    // The help has a display page of its own.
    set_display_page(1);
    // The write page must be switched before clearing, or the clearing and the drawing would land
    // on the page written until now.
    set_write_page(1);
    clear_screen_text();
    r0 = 0;
  }

  char title[96];
  std::snprintf(title, sizeof title, "Vellacor's Disciplined Oscillator Controller Program.  Rev %s", version_text);
  draw_text(r0, c0, HELP_COLOUR, title);

  int r = r0 + 1;
  // The small screen's plot area is too low for this line.
  if (text_mode || l.plot_height / l.char_height >= 13) {
    draw_text(r, c0, HELP_COLOUR, "Press any key to continue...");
    // Leaves a blank row, so the columns start three rows below r0 with this line and one row
    // below without it.
    r += 2;
  }
  draw_column(r, c0, first_column);
  // The columns are 40 characters apart, so a longer text in the first would run into the second.
  draw_column(r, c0 + 40, second_column);
  // Any key closes this screen; Escape on the main screen leaves.
  draw_text(r + HELP_LINES, c0, HELP_COLOUR, "ESC - leave the program (twice from here)");

  if (text_mode) {
    // Here r is 3: the columns fill rows 3 to 13, the ESC line is on 14, and these go on 16 to 18.
    for (int i = 0; i < STABILITY_LINES; ++i) draw_text(r + HELP_LINES + 2 + i, c0, HELP_COLOUR, long_stability_texts[i]);
    // Later drawing goes to page 0 again, while page 1 stays the one displayed.
    set_write_page(0);
    return;
  }
  // Below 100 text columns the third column is left out, from 100 to 119 it uses the short texts,
  // and from 120 the long ones.
  const bool long_texts = l.text_cols >= 120;
  if (!long_texts && l.text_cols < 100) return;
  for (int i = 0; i < SCROLL_LINES; ++i)
    draw_text(r + i, c0 + 80, HELP_COLOUR, long_texts ? long_scroll_texts[i] : short_scroll_texts[i]);
  // One blank row follows the six scroll lines, and the last of these falls on r + 9, still above
  // the ESC line's row at r + 11.
  for (int i = 0; i < STABILITY_LINES; ++i)
    draw_text(r + SCROLL_LINES + 1 + i, c0 + 80, HELP_COLOUR,
              long_texts ? long_stability_texts[i] : short_stability_texts[i]);
}

}  // namespace vdoc
