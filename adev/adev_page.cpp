/*
 * Draws a text page with two tables side by side, PPS at the left and oscillator at the right. A
 * live kind in range takes both tables from the live statistics; otherwise each is computed afresh
 * from the sample ring. Both paths write every row of their half, blank ones included, so a redraw
 * needs no clearing first.
 */
#include "adev/adev_page.h"

#include <cstdio>
#include <vector>

#include "adev/adev_q.h"
#include "adev/adev_table.h"
#include "adev/stab_live_run.h"
#include "display/colour.h"
#include "display/video.h"
#include "state/run_switches.h"
#include "state/adev_state.h"
#include "state/options.h"
#include "state/pending_key.h"

namespace vdoc {

namespace {

constexpr int HALF = 40;        // columns of each source's table
constexpr int FIRST_ROW = 4;    // of the tables' rows
constexpr int LAST_ROW = 23;    // the screen's last row but one
constexpr uint8_t TITLE_COLOUR = LIGHT_BLUE;
constexpr uint8_t SOURCE_COLOURS[2] = {LIGHT_BLUE, BROWN};

// Pads or cuts the text to 39 characters: a shorter text wipes what stood there, and a longer one
// cannot run into the other half.
void line(int row, int col, uint8_t colour, const char* text) {
  char padded[HALF + 1];
  std::snprintf(padded, sizeof padded, "%-*.*s", HALF - 1, HALF - 1, text);
  draw_text(row, col, colour, padded);
}

void live_half(int source, StabKind kind) {
  const int col = source * HALF;
  const uint8_t colour = SOURCE_COLOURS[source];
  const bool bounds = stab_kind_has_bounds(kind);
  char text[96];
  std::snprintf(text, sizeof text, "%s %s%s", source == 0 ? "PPS" : "OSC", adev_kind_heading(kind),
                bounds ? "   tau s  sigma  [68 % bounds]" : "   tau s  sigma  (terms)");
  line(FIRST_ROW - 1, col, colour, text);
  const std::vector<StabPoint>& rows = live_stability_table(source, kind);
  int row = FIRST_ROW;
  for (size_t j = 0; j < rows.size() && row <= LAST_ROW; ++j, ++row) {
    const StabPoint& p = rows[j];
    // A point lacking either bound shows its term count instead, even under the bounds heading.
    // With bounds a row takes 7+1+10+2+8+1+8+1 = 38 characters for a tau of up to 7 digits, so it
    // just fits the half.
    if (bounds && p.min && p.max)
      std::snprintf(text, sizeof text, "%7ld %.4e [%.2e %.2e]", static_cast<long>(p.tau), p.sigma, *p.min, *p.max);
    else
      std::snprintf(text, sizeof text, "%7ld %.4e (n=%ld)", static_cast<long>(p.tau), p.sigma, p.n);
    line(row, col, colour, text);
  }
  // Rows left from a longer table drawn earlier are blanked.
  for (; row <= LAST_ROW; ++row) line(row, col, colour, "");
}

void ring_half(int source) {
  const int col = source * HALF;
  const uint8_t colour = SOURCE_COLOURS[source];
  // The table filled is the shared one in adev_state, not a copy, so its former rows are replaced
  // even though only this page is drawn.
  AdevTable& t = source == 0 ? adev_state.pps_adev_table : adev_state.osc_adev_table;
  adev_fill_table(source == 0 ? ADEV_KIND_PPS : ADEV_KIND_OSC, adev_mode.adev_type, t);
  char text[96];
  std::snprintf(text, sizeof text, "%s %s   tau s  sigma  (terms)", source == 0 ? "PPS" : "OSC",
                adev_mode.adev_type == ADEV_TYPE_OADEV ? "OADEV" : "ADEV");
  line(FIRST_ROW - 1, col, colour, text);
  int row = FIRST_ROW;
  for (int j = 0; j < t.rows && row <= LAST_ROW; ++j, ++row) {
    std::snprintf(text, sizeof text, "%7ld %.4e (n=%ld)", static_cast<long>(t.row[j].tau),
                  static_cast<double>(t.row[j].value), static_cast<long>(t.row[j].terms));
    line(row, col, colour, text);
  }
  for (; row <= LAST_ROW; ++row) line(row, col, colour, "");
}

}  // namespace

void draw_adev_page() {
  set_display_page(1);
  set_write_page(1);
  char title[120];
  // The range check also guards the cast to StabKind below; -1, which follows the last kind when
  // stepping, selects the ring tables.
  const bool live = adev_mode.adev_live_kind >= 0 && adev_mode.adev_live_kind < stab_kind_count;
  if (live)
    std::snprintf(title, sizeof title, "Live stability statistics over %ld readings (key n restarts them)",
                  live_run.readings);
  else
    std::snprintf(title, sizeof title, "%s of the newest %ld samples (key a: ADEV or OADEV)",
                  adev_mode.adev_type == ADEV_TYPE_OADEV ? "OADEV" : "ADEV", static_cast<long>(adev_state.adev_q_count));
  char padded[2 * HALF + 1];
  std::snprintf(padded, sizeof padded, "%-*.*s", 2 * HALF - 1, 2 * HALF - 1, title);
  draw_text(0, 0, TITLE_COLOUR, padded);
  draw_text(1, 0, TITLE_COLOUR, "v - next kind   any other key - back");
  for (int source = 0; source < 2; ++source) {
    if (live)
      live_half(source, static_cast<StabKind>(adev_mode.adev_live_kind));
    else
      ring_half(source);
  }
  // Later drawing goes to page 0 again, while page 1 stays on display.
  set_write_page(0);
}

void show_adev_page() {
  // The page counts as showing while its own key is still the pending one.
  if (pending_key == ADEV_PAGE_KEY && run_switches.text_mode != 0) draw_adev_page();
}

}  // namespace vdoc
