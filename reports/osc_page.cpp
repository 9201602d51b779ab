/*
 * Paints the oscillator page as rows of text below one origin: title, parameter groups, outcome of
 * the last send, estimates, holdover and, after a gap, the form. Each helper formats one part from
 * disc_params, osc_watch or osc_form and hands it to line(), which does the drawing. The state is
 * only read here, so a repaint at any moment shows its current values.
 */
#include "reports/osc_page.h"

#include <cstdio>
#include <cstring>

#include "display/colour.h"
#include "display/video.h"
#include "reports/disc_params.h"
#include "state/disc_params.h"
#include "state/options.h"
#include "state/osc_watch.h"
#include "state/pending_key.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr int WIDTH = 78;  // every line is padded to this, so a new text covers the old
constexpr uint8_t PAGE_COLOUR = GREY;
constexpr uint8_t TITLE_COLOUR = LIGHT_BLUE;
constexpr uint8_t NOTE_COLOUR = YELLOW;
constexpr uint8_t FORM_COLOUR = LIGHT_RED;

// Origin of the page in character cells, not pixels.
struct Place {
  int row, col;
};

// The width and the precision are both WIDTH, so short text is padded with blanks and longer text
// is cut at 78 characters; callers may pass more than fits.
void line(Place p, int row, uint8_t colour, const char* text) {
  char padded[WIDTH + 1];
  std::snprintf(padded, sizeof padded, "%-*.*s", WIDTH, WIDTH, text);
  draw_text(p.row + row, p.col, colour, padded);
}

void group_line(Place p, int group) {
  char text[120];
  std::snprintf(text, sizeof text, "%d %-20s", group + 1, disc_group_name(group));
  const DiscParamsState& s = disc_params;
  if (!s.known[group]) {
    std::strcat(text, "not reported yet  ");
  } else {
    // Each field is appended at the current end of text. Once the buffer is full, snprintf has
    // room for the terminator alone and the remaining fields are dropped.
    for (const DiscField& f : disc_group_fields(group)) {
      const size_t n = std::strlen(text);
      std::snprintf(text + n, sizeof text - n, "%s %.*f%s%s  ", f.name, f.decimals,
                    static_cast<double>(s.reported.*f.member), *f.unit ? " " : "", f.unit);
    }
  }
  line(p, 1 + group, s.waiting[group] || s.took_other[group] ? NOTE_COLOUR : PAGE_COLOUR, text);
}

// What became of the last values sent, under the groups.
void sent_line(Place p, int row) {
  const DiscParamsState& s = disc_params;
  char text[120] = "";
  // Runs downwards so that the lowest waiting group has the last word: with groups 0 and 2
  // waiting, the line names group 0. A waiting group overwrites any text, while a took_other group
  // fills only an empty one. With neither, the empty text clears the row.
  for (int g = DISC_GROUPS - 1; g >= 0; --g) {
    if (s.waiting[g])
      std::snprintf(text, sizeof text, "%s: sent, waiting for the receiver", disc_group_name(g));
    else if (s.took_other[g] && text[0] == 0)
      std::snprintf(text, sizeof text, "%s: the receiver kept other values than those sent", disc_group_name(g));
  }
  line(p, row, NOTE_COLOUR, text);
}

void estimate_line(Place p, int row, const char* name, const OscEstimate& e, const char* unit, int decimals) {
  char text[120];
  if (!e.valid)
    std::snprintf(text, sizeof text, "%-20s needs more locked data", name);
  else
    std::snprintf(text, sizeof text, "%-20s %+.*f %s +- %.*f over %.1f h", name, decimals, e.value, unit, decimals,
                  e.sigma, e.span_s / 3600.0);
  line(p, row, PAGE_COLOUR, text);
}

void holdover_line(Place p, int row) {
  const OscWatch& w = osc_watch;
  char text[160];
  if (!w.in_holdover) {
    std::snprintf(text, sizeof text, "%-20s not in holdover", "Holdover");
  } else if (!w.predicting) {
    std::snprintf(text, sizeof text, "Holdover %u s: no prediction, too little locked data before it began",
                  w.hold_secs);
  } else {
    char left[40];
    // A negative time left stands for a budget not reached within 30 days; otherwise seconds
    // become hours, 7200 giving "in 2.0 h".
    if (w.budget_left_s < 0)
      std::snprintf(left, sizeof left, "beyond 30 days");
    else
      std::snprintf(left, sizeof left, "in %.1f h", w.budget_left_s / 3600.0);
    std::snprintf(text, sizeof text, "Holdover %u s: predicted %.1f +- %.1f ns, reported %.1f ns, %.0f ns %s",
                  w.hold_secs, w.predicted_ns, w.predicted_sigma_ns, w.measured_ns, options.holdover_budget_ns, left);
  }
  line(p, row, w.in_holdover ? NOTE_COLOUR : PAGE_COLOUR, text);
}

// Each branch writes all four rows, blank where it has nothing to say, so no text of the previous
// form state remains.
void form_lines(Place p, int row) {
  const OscForm& f = osc_form;
  if (f.group < 0) {
    line(p, row, TITLE_COLOUR, "Press 1 to 4 to change a group; t or Esc closes the page.");
    for (int i = 1; i < 4; ++i) line(p, row + i, PAGE_COLOUR, "");
    return;
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s:", disc_group_name(f.group));
  const std::span<const DiscField> fields = disc_group_fields(f.group);
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t n = std::strlen(text);
    // Shows the text as typed, not a parsed number; ">" marks the current field.
    std::snprintf(text + n, sizeof text - n, " %s%s [%-8s]%s%s", static_cast<int>(i) == f.field ? ">" : " ",
                  fields[i].name, f.text[i], *fields[i].unit ? " " : "", fields[i].unit);
  }
  line(p, row, FORM_COLOUR, text);
  if (f.confirming) {
    line(p, row + 1, FORM_COLOUR, "This will send these values to the receiver");
    line(p, row + 2, FORM_COLOUR, "Press Enter again if you are sure...");
    line(p, row + 3, FORM_COLOUR, "Press any other key to ignore...");
    return;
  }
  line(p, row + 1, FORM_COLOUR, "Type the values; Tab moves on; Enter checks them; Esc leaves the form.");
  line(p, row + 2, FORM_COLOUR, f.error);
  line(p, row + 3, FORM_COLOUR, "");
}

}  // namespace

void draw_osc_page() {
  const bool text = run_switches.text_mode != 0;
  Place p{0, 0};
  if (text) {
    // The page has a display page of its own, as the prompts do.
    set_display_page(1);
    set_write_page(1);
  } else {
    // Pixels to cells, rounded down: a plot_top of 200 with 16-pixel characters gives row 12.
    p = {screen_layout.plot_top / screen_layout.char_height, screen_layout.plot_left / screen_layout.char_width};
  }
  line(p, 0, TITLE_COLOUR, "Oscillator and disciplining loop, as the receiver reports them");
  for (int g = 0; g < DISC_GROUPS; ++g) group_line(p, g);
  sent_line(p, 5);
  const OscWatch& w = osc_watch;
  estimate_line(p, 6, "Applied frequency", w.applied, "ppb", 4);
  estimate_line(p, 7, "Aging", w.aging, "ppb/day", 5);
  estimate_line(p, 8, "Temperature coeff.", w.tempco, "ppb/C", 5);
  holdover_line(p, 9);
  form_lines(p, 11);
  // Later drawing goes to page 0 again, while page 1 stays on display.
  if (text) set_write_page(0);
}

// pending_key doubles as the sign that the page is open; with any other value this does nothing.
void show_osc_page() {
  if (pending_key == OSC_PAGE_KEY) draw_osc_page();
}

}  // namespace vdoc
