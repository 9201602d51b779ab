#include "adev/adev_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "adev/adev_file.h"
#include "adev/stability.h"
#include "display/drawing_faults.h"
#include "display/format_text.h"
#include "display/video.h"
#include "log/log.h"
#include "state/options.h"
#include "state/pending_key.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr int small_screen_width = 800;    // narrower: no text tables
constexpr int large_text_width = 1024;     // from here the long format with term counts
constexpr int short_text_col = 80;
constexpr int long_heading_col = 87;
constexpr int long_row_col = 84;
constexpr int long_table_lines = 13;       // rows under the heading kept clean
constexpr int curve_step = 60;             // pixels between two taus
constexpr int long_blank_end = long_heading_col + 35;  // rows are kept clean up to here
constexpr int short_heading_end = short_text_col + 21; // "FILE OADEV: 22000 pts"

const char* type_label(int type) { return type == ADEV_TYPE_OADEV ? "OADEV" : "ADEV"; }
const char* kind_label(int kind) { return kind == ADEV_KIND_PPS ? "PPS" : "OSC"; }
const char* screen_kind_label(int kind) { return adev_mode.adev_from_file ? "FILE" : kind_label(kind); }

// Draws text at col with blanks after it up to end_col, in one pass over
// the cells: the same screen as blanking the run first and then writing.
void draw_padded(int row, int col, uint8_t colour, const char* text, int end_col) {
  char line[MAX_TEXT_COLS + 1];
  int n = static_cast<int>(strnlen(text, MAX_TEXT_COLS));
  std::memcpy(line, text, static_cast<size_t>(n));
  while (col + n < end_col && n < MAX_TEXT_COLS) line[n++] = ' ';
  line[n] = 0;
  draw_text(row, col, colour, line);
}

// A table row's text, the tau in n[0], the terms in n[1], the value in x[0].
void short_row_text(const FieldValues& v, char* out) {
  format_textf(out, FIELD_TEXT_SIZE, "%5ld t %.4le", v.n[0], v.x[0]);
}
void long_row_text(const FieldValues& v, char* out) {
  format_textf(out, FIELD_TEXT_SIZE, "%8ld tau  %.4le (n=%ld)", v.n[0], v.x[0], v.n[1]);
}

// The rows are drawn again every refresh, mostly unseen: fields formatted
// only when the screen is read, where their width is known beforehand
// ("%.4le" of a finite float is ten characters and a sign).
bool row_fits(const AdevRow& r, long tau_below) {
  return std::isfinite(r.value) && r.tau >= 0 && r.tau < tau_below && r.terms >= 0 && r.terms < 10000000;
}

void show_text(const AdevTable& t, int first_row, uint8_t colour) {
  char line[FIELD_TEXT_SIZE];
  const unsigned long points = static_cast<unsigned long>(adev_state.adev_q_count);
  if (screen_layout.screen_width < large_text_width) {
    format_textf(line, sizeof line, "%s %s: %lu pts", screen_kind_label(t.kind), type_label(t.type), points);
    // Padded: the heading is shorter after the type changes to ADEV.
    draw_padded(first_row, short_text_col, colour, line, short_heading_end);
    for (int j = 0; j < t.rows; ++j) {
      const AdevRow& r = t.row[j];
      const FieldValues v = {{r.value, 0}, {static_cast<long>(r.tau), 0, 0}};
      if (row_fits(r, 100000)) {
        draw_field_later(first_row + 1 + j, short_text_col, std::signbit(r.value) ? 19 : 18, colour, short_row_text, v);
        continue;
      }
      short_row_text(v, line);
      draw_text(first_row + 1 + j, short_text_col, colour, line);
    }
    return;
  }
  format_textf(line, sizeof line, "%s %s over %lu points", screen_kind_label(t.kind), type_label(t.type), points);
  draw_padded(first_row, long_heading_col, colour, line, long_blank_end);
  int j = 0;
  for (; j < t.rows; ++j) {
    const AdevRow& r = t.row[j];
    const FieldValues v = {{r.value, 0}, {static_cast<long>(r.tau), static_cast<long>(r.terms), 0}};
    if (row_fits(r, 100000000)) {  // at most 37 characters, padded to the end
      draw_field_later(first_row + 1 + j, long_row_col, long_blank_end - long_row_col, colour, long_row_text, v);
      continue;
    }
    long_row_text(v, line);
    draw_padded(first_row + 1 + j, long_row_col, colour, line, long_blank_end);
  }
  for (; j < long_table_lines; ++j) draw_padded(first_row + 1 + j, long_heading_col, colour, "", long_blank_end);
}

// The vertical position of deviations on the curve's scale, in pixels.
struct CurveScale {
  float p_top = 0, r = 0;  // decade position of the top, decades from top to bottom
  int y0 = 0, m = 0, h60 = 0, h = 0;

  int y_of(float v) const {
    float y = static_cast<float>(y0 + m) + static_cast<float>(h60) * (p_top - adev_decade_pos(v)) / r;
    if (y < static_cast<float>(y0)) y = static_cast<float>(y0);
    if (y >= static_cast<float>(y0 + h)) y = static_cast<float>(y0 + h);
    return static_cast<int>(y);
  }
};

// False when the scale has no height.
bool curve_scale(float top, float bottom, CurveScale& s) {
  s.p_top = adev_decade_pos(top);
  s.r = s.p_top - adev_decade_pos(bottom);
  if (s.r == 0) return false;
  if (s.r < 0) s.r = -s.r;
  s.h = screen_layout.plot_height;
  s.h60 = (s.h / curve_step) * curve_step;
  s.m = (s.h - s.h60) / 2;
  s.y0 = screen_layout.plot_top;
  return true;
}

void show_curve(const AdevTable& t, uint8_t colour) {
  CurveScale s;
  if (!curve_scale(t.top, t.bottom, s)) return;
  const int x0 = screen_layout.plot_left;
  for (int j = 1; j < t.rows; ++j)
    draw_line(x0 + curve_step * (j - 1), s.y_of(t.row[j - 1].value), x0 + curve_step * j, s.y_of(t.row[j].value),
              colour);
}

struct DecadeRow {
  float low;   // the row applies from this value up
  float unit;  // position = v / unit + offset
  float offset;
};

// Linear within each decade, one unit per decade, from 1e-8 down to 1e-14.
constexpr DecadeRow decade_rows[] = {
    {1e-9f, 1e-8f, -9}, {1e-10f, 1e-9f, -10}, {1e-11f, 1e-10f, -11},
    {1e-12f, 1e-11f, -12}, {1e-13f, 1e-12f, -13}, {1e-14f, 1e-13f, -14},
};
constexpr float decade_ceiling = 1e-8f;

static_assert(std::size(live_kind_headings) == stab_kind_count);
constexpr const char* source_labels[2] = {"PPS", "OSC"};
constexpr int wide_text_width = 1280;  // from here the live rows carry their term counts too

// The rows that fit under the heading: all of them when they do, else every
// other octave (tau 1, 4, 16, ...) and the longest, so that short and long
// taus both stay in view.
std::vector<const StabPoint*> fitting_rows(const std::vector<StabPoint>& rows, int room) {
  std::vector<const StabPoint*> shown;
  const bool thin = static_cast<int>(rows.size()) > room;
  for (size_t j = 0; j < rows.size(); ++j)
    if (!thin || j % 2 == 0 || j + 1 == rows.size()) shown.push_back(&rows[j]);
  if (static_cast<int>(shown.size()) > room) shown.resize(static_cast<size_t>(room));
  return shown;
}

// One live row in the width the screen has: tau and deviation; then the
// 68 % bounds where there is room for them; then the term count.
void live_row_text(const StabPoint& p, bool with_bounds, char* out, size_t size) {
  const long tau = static_cast<long>(p.tau);
  const int width = screen_layout.screen_width;
  if (width < large_text_width) {
    format_textf(out, size, "%5ld t %.4le", tau, p.sigma);
    return;
  }
  char bounds[48] = "";
  if (p.min && p.max)
    format_textf(bounds, sizeof bounds, "[%.2e %.2e]", *p.min, *p.max);
  else
    format_textf(bounds, sizeof bounds, "%19s", "");
  if (!with_bounds)
    format_textf(out, size, "%8ld tau  %.4le (n=%ld)", tau, p.sigma, p.n);
  else if (width < wide_text_width)
    format_textf(out, size, "%8ld %.4le %s", tau, p.sigma, bounds);
  else
    format_textf(out, size, "%8ld tau  %.4le %s (n=%ld)", tau, p.sigma, bounds, p.n);
}

}  // namespace

void adev_blank_table(int first_row) {
  if (run_switches.text_mode || screen_layout.screen_width < small_screen_width) return;
  const int col = screen_layout.screen_width < large_text_width ? short_text_col : long_row_col;
  const int last = std::min(first_row + long_table_lines, screen_layout.plot_top / screen_layout.char_height - 1);
  for (int r = first_row; r <= last; ++r) draw_padded(r, col, GREY, "", screen_layout.text_cols);
}

void adev_show_live_table(const LiveTableView& view, int first_row, uint8_t colour) {
  if (run_switches.text_mode) return;
  const DrawingFaultsIgnored drawing;
  // The rows stay above the plot area and its labels, on the small screen too.
  const int above_plot = screen_layout.plot_top / screen_layout.char_height - 1 - (first_row + 1);
  const int room = above_plot < long_table_lines ? above_plot : long_table_lines;
  const std::vector<const StabPoint*> rows = fitting_rows(*view.rows, room);
  const int end = screen_layout.text_cols;
  if (screen_layout.screen_width >= small_screen_width) {
    const char* source = source_labels[view.source == 0 ? 0 : 1];
    const char* kind = live_kind_headings[static_cast<int>(view.kind)];
    const bool short_text = screen_layout.screen_width < large_text_width;
    char line[FIELD_TEXT_SIZE];
    if (short_text)
      format_textf(line, sizeof line, "%s %s: %ld pts", source, kind, view.readings);
    else
      format_textf(line, sizeof line, "%s %s over %ld readings", source, kind, view.readings);
    draw_padded(first_row, short_text ? short_text_col : long_heading_col, colour, line, end);
    const int col = short_text ? short_text_col : long_row_col;
    const bool with_bounds = stab_kind_has_bounds(view.kind);
    int j = 0;
    for (; j < static_cast<int>(rows.size()); ++j) {
      live_row_text(*rows[static_cast<size_t>(j)], with_bounds, line, sizeof line);
      draw_padded(first_row + 1 + j, col, colour, line, end);
    }
    for (; j < room; ++j) draw_padded(first_row + 1 + j, col, colour, "", end);
  }
  if (pending_key != 0) return;  // a prompt or menu covers the plot area
  CurveScale s;
  if (!curve_scale(view.top, view.bottom, s)) return;
  // Octave factors at even steps across the plot: 60 pixels an octave while
  // the longest fits, closer when it would not.
  const int octaves = rows.empty() ? 0 : std::bit_width(static_cast<unsigned long>(rows.back()->af)) - 1;
  const int step = octaves > 0 ? std::min(curve_step, screen_layout.plot_width / octaves) : curve_step;
  auto x_of = [&](const StabPoint& p) {
    return screen_layout.plot_left + step * (std::bit_width(static_cast<unsigned long>(p.af)) - 1);
  };
  for (size_t j = 0; j < rows.size(); ++j) {
    const StabPoint& p = *rows[j];
    const int x = x_of(p);
    if (j > 0)
      draw_line(x_of(*rows[j - 1]), s.y_of(static_cast<float>(rows[j - 1]->sigma)), x,
                s.y_of(static_cast<float>(p.sigma)), colour);
    // The bounds as a bar through the point.
    if (p.min && p.max) draw_line(x, s.y_of(static_cast<float>(*p.max)), x, s.y_of(static_cast<float>(*p.min)), colour);
  }
}

const char* adev_kind_heading(StabKind kind) { return live_kind_headings[static_cast<int>(kind)]; }

void adev_show_table(const AdevTable& table, int first_row, uint8_t colour) {
  if (run_switches.text_mode) return;
  const DrawingFaultsIgnored drawing;
  if (screen_layout.screen_width >= small_screen_width) show_text(table, first_row, colour);
  if (pending_key == 0) show_curve(table, colour);  // a prompt or menu covers the plot area
}

void adev_log_table(const AdevTable& table) {
  if (!log_state.log_file) return;
  log_line("#\n");
  log_line("#  %s %s over %lu points - sample period=%ld secs\n", kind_label(table.kind), type_label(table.type),
           static_cast<unsigned long>(adev_state.adev_q_count), static_cast<long>(adev_mode.adev_period));
  for (int j = 0; j < table.rows; ++j) {
    const AdevRow& r = table.row[j];
    log_line("# %8ld tau  %.4le (n=%ld)\n", static_cast<long>(r.tau), static_cast<double>(r.value),
             static_cast<long>(r.terms));
  }
}

float adev_decade_pos(float v) {
  if (v > decade_ceiling) return -8;
  for (const DecadeRow& d : decade_rows)
    if (v >= d.low) return v / d.unit + d.offset;
  return -14;
}

}  // namespace vdoc
