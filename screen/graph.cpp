#include "screen/graph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "display/drawing_faults.h"
#include "display/video.h"
#include "screen/plot_q.h"
#include "state/adev_mode.h"
#include "state/options.h"
#include "state/pending_key.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr int DIVISION = 30;       // pixels per vertical division
constexpr int MAJOR_COLUMNS = 60;  // graph columns per major division
constexpr int MINOR_COLUMNS = 10;
constexpr int SAT_BASE = 6;        // pixels between zero satellites and the bottom edge

// One trace drawn about the centre line: the entry's average, less the zero
// reference, in display units, at DIVISION pixels per division.
struct Trace {
  float PlotEntry::*sum;
  float GraphState::*zero_ref;   // nullptr: drawn about zero
  float RcvrStatus::*live;       // what an unset zero reference starts from
  float units;                   // display units per stored unit
  float per_division;            // display units per division
  Colour colour;
  bool GraphState::*shown;       // nullptr: always drawn
  int16_t GraphState::*last_y;
  int label_col;
  const char* label;             // format of the scale label, given per_division
};

// In drawing order: later traces cover earlier ones where they cross.
const Trace traces[] = {
    {&PlotEntry::osc_sum, nullptr, nullptr, 1000.0f, 25.0f, GREY, &GraphState::show_osc_graph,
     &GraphState::last_osc_y, 2, "OSC (%.1f ppt/div)"},                  // ppb shown in ppt
    {&PlotEntry::pps_sum, nullptr, nullptr, 1.0f, 2.0f, MAGENTA, nullptr, &GraphState::last_pps_y, 22,
     "PPS (%.1f ns/div)"},
    {&PlotEntry::dac_sum, &GraphState::dac_zero_ref, &RcvrStatus::last_dac_voltage, 1000000.0f, 50.0f, GREEN,
     nullptr, &GraphState::last_dac_y, 40, "DAC (%.1f uV/div)"},         // V shown in uV
    {&PlotEntry::temp_sum, &GraphState::temp_zero_ref, &RcvrStatus::last_temperature, 1000.0f, 100.0f, YELLOW,
     nullptr, &GraphState::last_temp_y, 59, "TEMP (%.1f m\xF8" "C/div)"},  // degrees C shown in m°C
};

bool shown(const Trace& t) { return t.shown == nullptr || graph.*t.shown; }

// Text mode has no plot area, and a prompt, the filter menu or the help
// screen covers it while pending_key is set.
bool plot_hidden() { return run_switches.text_mode != 0 || pending_key != 0; }

constexpr int TRACES = static_cast<int>(std::size(traces));
static_assert(TRACES == GRAPH_TRACES);

// Pixel row of a trace point: the offset above the centre line, in single
// precision like the sums, held to +-plot_center (a NaN fails the lower
// test and lands on the lowest row), then truncated.
int16_t trace_row(const Trace& t, float sum, float ref, float interval) {
  const ScreenLayout& l = screen_layout;
  float v = (sum / interval - ref) * t.units / t.per_division * DIVISION;
  const float limit = l.plot_center;
  if (v > limit) v = limit;
  else if (!(v >= -limit)) v = -limit;
  return static_cast<int16_t>(static_cast<float>(l.plot_top + l.plot_center) - v);
}

int16_t sats_row(uint8_t sats) {
  const ScreenLayout& l = screen_layout;
  int v = sats * l.sat_count_scale + SAT_BASE;
  if (v > l.plot_height) v = l.plot_height;
  return static_cast<int16_t>(l.plot_top + l.plot_height - v);
}

void draw_labels() {
  const ScreenLayout& l = screen_layout;
  const int row = l.plot_top / l.char_height - 1;
  const int c0 = l.plot_left / l.char_width;
  const char ref_mark = graph.float_zero_ref ? '~' : '=';
  char text[80];

  // An arrow once older history lies to the left of a full screen.
  draw_text(row, c0, GREY, plot.plot_q_count >= l.plot_width ? "\x1B " : "  ");
  for (const Trace& t : traces) {
    std::snprintf(text, sizeof text, t.label, t.per_division);
    draw_text(row, c0 + t.label_col, shown(t) ? t.colour : DARK_GREY, text);
  }
  std::snprintf(text, sizeof text, "ref%c(%.6f V)", ref_mark, graph.dac_zero_ref);
  draw_text(row - 1, c0 + 40, GREEN, text);
  std::snprintf(text, sizeof text, " ref%c(%.6f \xF8" "C)", ref_mark, graph.temp_zero_ref);
  draw_text(row - 1, c0 + 59, YELLOW, text);
  draw_text(row - 1, c0 + 2, graph.show_sat_graph ? LIGHT_CYAN : DARK_GREY, "Satellite count");

  // The taller screens have room for the scroll position or the headings
  // of the ADEV tables drawn in the plot area.
  if (l.screen_height < 768) return;
  if (plot.plot_scrolled) {
    const unsigned pos = static_cast<uint16_t>(plot.plot_scroll_pos);
    std::snprintf(text, sizeof text, "Scroll: %-8u       ", pos);
    draw_text(row, c0 + 85, GREY, text);
  } else if (!adev_mode.adev_from_file) {
    // The kind of the live statistics when the tables show one.
    const char* kind = adev_mode.adev_live_kind >= 0 ? live_kind_headings[adev_mode.adev_live_kind] : "ADEV";
    std::snprintf(text, sizeof text, "PPS %-11s", kind);
    draw_text(row, c0 + 85, LIGHT_BLUE, text);
    std::snprintf(text, sizeof text, "OSC %-7s", kind);
    draw_text(row, c0 + 100, BROWN, text);
  }
}

void draw_cross(int x, int y) {
  write_dot(x, y - 1, GREY);
  write_dot(x, y, GREY);
  write_dot(x, y + 1, GREY);
  if (x != 0) write_dot(x - 1, y, GREY);
  write_dot(x + 1, y, GREY);
}

// Top and bottom edges with tick marks, crosses on the major divisions,
// dotted vertical lines and dotted horizontal division lines.
void draw_grid() {
  const ScreenLayout& l = screen_layout;
  const int top = l.plot_top, bottom = l.plot_top + l.plot_height - 1, yc = l.plot_top + l.plot_center;
  for (int k = 0; k < l.plot_width; ++k) {
    const int x = l.plot_left + k;
    write_dot(x, top, GREY);
    write_dot(x, bottom, GREY);
    if (k % MAJOR_COLUMNS == 0) {
      for (int t = 1; t <= 3; ++t) write_dot(x, top + t, GREY);
      for (int t = 1; t <= 3; ++t) write_dot(x, bottom - t, GREY);
      for (int d = 0; d <= l.plot_center; d += DIVISION) {
        draw_cross(x, yc + d);
        draw_cross(x, yc - d);
      }
      const uint8_t dots = k % (3 * MAJOR_COLUMNS) == 0 ? LIGHT_CYAN : DARK_GREY;
      for (int d = 6; d <= l.plot_center; d += 6) {
        write_dot(x, yc + d, dots);
        write_dot(x, yc - d, dots);
      }
    } else if (k % MINOR_COLUMNS == 0) {
      write_dot(x, top + 1, GREY);
      write_dot(x, yc, DARK_GREY);
      write_dot(x, bottom - 1, GREY);
      for (int d = DIVISION; d <= l.plot_center; d += DIVISION) {
        const uint8_t dots = (d / DIVISION) % 2 ? LIGHT_CYAN : DARK_GREY;
        write_dot(x, yc + d, dots);
        write_dot(x, yc - d, dots);
      }
    }
  }
}

// The left and right edges with ticks: long ones per division, short ones
// every 6 pixels.
void draw_side_edges() {
  const ScreenLayout& l = screen_layout;
  const int yc = l.plot_top + l.plot_center;
  const int xl = l.plot_left, xr = l.plot_left + l.plot_width - 1;
  for (int d = 0; d <= l.plot_center; ++d) {
    const int ticks = d % DIVISION == 0 ? 3 : d % 6 == 0 ? 1 : 0;
    for (const int y : {yc + d, yc - d}) {
      for (int t = 0; t <= ticks; ++t) {
        write_dot(xl + t, y, GREY);
        write_dot(xr - t, y, GREY);
      }
    }
  }
}

void draw_frame() {
  draw_grid();
  draw_side_edges();
}

// With floating references the DAC and temperature traces centre on the
// newest visible entry (the second newest when the window is full); the
// live values stand in when the window ends at slot 0.
void follow_zero_refs() {
  graph.dac_zero_ref = rcvr_status.last_dac_voltage;
  graph.temp_zero_ref = rcvr_status.last_temperature;
  int s = plot_window_first();
  for (int count = 0; s != plot.plot_q_in;) {
    if (++count >= screen_layout.plot_width) break;
    s = plot_q_next(s);
  }
  if (s != 0 && run_switches.plot_interval != 0) {
    graph.dac_zero_ref = plot.plot_q[s - 1].dac_sum / run_switches.plot_interval;
    graph.temp_zero_ref = plot.plot_q[s - 1].temp_sum / run_switches.plot_interval;
  }
}

// Whether pens a and b draw a column the same way. Compared bit for bit, as
// the rows are worked out from them.
bool draws_as(const GraphPen& a, const GraphPen& b) {
  return std::memcmp(a.ref, b.ref, sizeof a.ref) == 0 &&
         std::memcmp(&a.interval, &b.interval, sizeof a.interval) == 0 &&
         std::memcmp(a.shown, b.shown, sizeof a.shown) == 0 && a.sats_shown == b.sats_shown;
}

GraphPen pen_now() {
  GraphPen pen{};
  for (int k = 0; k < TRACES; ++k) {
    const Trace& t = traces[k];
    pen.ref[k] = t.zero_ref ? graph.*t.zero_ref : 0.0f;
    pen.shown[k] = shown(t);
    pen.last_y[k] = graph.*t.last_y;
  }
  pen.interval = run_switches.plot_interval;
  pen.sats_shown = graph.show_sat_graph;
  pen.last_sats_y = graph.last_sats_y;
  return pen;
}

// Draws (or, with paint false, only follows) entry e in graph column column.
void paint_column(const PlotEntry& e, int column, GraphPen& pen, bool paint) {
  const ScreenLayout& l = screen_layout;
  const int x = l.plot_left + column;
  bool first = column <= 0;

  // A change of the satellites in the fix: red bars, and every trace starts
  // afresh in this column.
  if (e.sat_change != 0) {
    const int top = l.plot_top, yc = l.plot_top + l.plot_center, bottom = l.plot_top + l.plot_height - 1;
    if (paint) {
      draw_line(x, top + 1, x, top + 3, LIGHT_RED);
      draw_line(x, yc - 3, x, yc + 3, LIGHT_RED);
      draw_line(x, bottom - 3, x, bottom - 1, LIGHT_RED);
    }
    first = true;
  }

  const int16_t sats_y = sats_row(e.sats);
  if (paint && pen.sats_shown) draw_line(x, pen.last_sats_y, x, sats_y, LIGHT_CYAN);
  pen.last_sats_y = sats_y;

  for (int k = 0; k < TRACES; ++k) {
    const Trace& t = traces[k];
    const int16_t y = trace_row(t, e.*t.sum, pen.ref[k], pen.interval);
    if (paint && pen.shown[k]) {
      if (first) write_dot(x, y, t.colour);
      else draw_line(x - 1, pen.last_y[k], x, y, t.colour);
    }
    pen.last_y[k] = y;
  }
}

// Off-screen a stretch of columns drawn one after another, with nothing
// else drawn between them, is kept back as one entry (a GraphRun) and drawn
// from the plot history when a picture is asked for. The entries it shows
// are completed, so they stay as they are until the ring reuses their slots
// (plot_entry_changing draws the stretch before that).

void draw_run(int id) {
  const GraphRun& r = graph.runs[static_cast<size_t>(id)];
  GraphPen pen = r.pen;
  int index = r.first_index;
  for (int k = 0; k < r.count; ++k, index = plot_q_next(index))
    paint_column(plot.plot_q[index], r.first_column + k, pen, true);
}

bool in_rows(int y, const GraphRun& r) { return y >= r.y0 && y <= r.y1; }

// Whether column plot_column with entry index and pen continues the newest
// stretch, which then takes it.
bool continue_run(int index, const GraphPen& pen) {
  if (graph.runs.empty()) return false;
  GraphRun& r = graph.runs.back();
  if (!newest_kept(r.kept) || r.first_column + r.count != plot.plot_column) return false;
  int next = r.first_index + r.count;
  if (next >= PLOT_Q_SIZE) next %= PLOT_Q_SIZE;
  if (next != index || !draws_as(pen, r.pen)) return false;
  // Its lines start from the previous column's points, which the first
  // column's box need not hold.
  if (!in_rows(pen.last_sats_y, r)) return false;
  for (const int16_t y : pen.last_y)
    if (!in_rows(y, r)) return false;
  ++r.count;
  kept_grew();
  return true;
}

// Off-screen, once the window's first column has started a stretch, the
// other columns join it without being followed one by one: each column's
// points come from its entry alone, so the last entry gives the pen. The
// same holds where nobody will look at the pixels and nothing is kept back.
// False when that cannot be done; the columns then go one by one.
bool window_joins_stretch(int first) {
  const ScreenLayout& l = screen_layout;
  GraphRun* r = nullptr;
  if (!pixels_unseen()) {
    // Every trace and satellite point lies within the stretch's rows (a
    // layout whose traces could reach past the plot area goes column by column).
    if (!lazy_pixels() || 2 * l.plot_center > l.plot_height || graph.runs.empty()) return false;
    r = &graph.runs.back();
    if (!newest_kept(r->kept) || r->first_index != first || r->first_column != 0 || r->count != 1) return false;
  }
  const int stored = plot.plot_q_in >= first ? plot.plot_q_in - first : plot.plot_q_in + PLOT_Q_SIZE - first;
  const int n = std::min<int>(stored, l.plot_width);
  if (n > 1) {
    if (r) {
      r->count = n;
      kept_grew();
    }
    GraphPen pen = pen_now();
    int last = first + n - 1;
    if (last >= PLOT_Q_SIZE) last -= PLOT_Q_SIZE;
    paint_column(plot.plot_q[last], n - 1, pen, false);
    for (int k = 0; k < TRACES; ++k) graph.*traces[k].last_y = pen.last_y[k];
    graph.last_sats_y = pen.last_sats_y;
  }
  plot.plot_column = static_cast<int16_t>(n);
  return true;
}

// Starts a stretch with column plot_column, kept back or drawn at once.
void start_run(int index, const GraphPen& pen) {
  const ScreenLayout& l = screen_layout;
  // Stretches no longer kept back are forgotten once they pile up.
  if (graph.runs.size() >= 64 && !kept_back_calls(draw_run)) graph.runs.clear();
  GraphRun r{index, plot.plot_column, 1, pen, l.plot_top - 1, l.plot_top + l.plot_height, 0};
  // The first column's lines start from the pen's points it uses.
  auto reach = [&r](int y) {
    r.y0 = std::min(r.y0, y);
    r.y1 = std::max(r.y1, y);
  };
  if (pen.sats_shown) reach(pen.last_sats_y);
  if (plot.plot_column > 0 && plot.plot_q[index].sat_change == 0)
    for (int k = 0; k < TRACES; ++k)
      if (pen.shown[k]) reach(pen.last_y[k]);
  graph.runs.push_back(r);
  const int id = static_cast<int>(graph.runs.size() - 1);
  const uint64_t kept = draw_kept(draw_run, id, l.plot_left - 1, r.y0, l.plot_left + l.plot_width, r.y1);
  if (kept == 0)
    graph.runs.pop_back();  // drawn already
  else
    graph.runs.back().kept = kept;
}

}  // namespace

void plot_entry_changing(int index) {
  for (const GraphRun& r : graph.runs) {
    const int from_first = index >= r.first_index ? index - r.first_index : index + PLOT_Q_SIZE - r.first_index;
    if (index < 0 || from_first < r.count) {
      make_pixels();
      graph.runs.clear();
      return;
    }
  }
}

void draw_axes() {
  if (plot_hidden()) return;
  draw_labels();
  // Its dots reach one pixel past the plot area on the left and at the top.
  const ScreenLayout& l = screen_layout;
  draw_fixed(draw_frame, l.plot_left - 1, l.plot_top - 1, l.plot_left + l.plot_width, l.plot_top + l.plot_height - 1);
}

void draw_column(int index) {
  if (plot_hidden()) return;
  const DrawingFaultsIgnored drawing_faults;
  for (const Trace& t : traces)
    if (t.zero_ref && graph.*t.zero_ref == 0) graph.*t.zero_ref = rcvr_status.*t.live;
  GraphPen pen = pen_now();
  if (pixels_unseen()) {
    paint_column(plot.plot_q[index], plot.plot_column, pen, false);  // followed, never drawn
  } else if (lazy_pixels()) {
    if (!continue_run(index, pen)) start_run(index, pen);
    paint_column(plot.plot_q[index], plot.plot_column, pen, false);
  } else {
    paint_column(plot.plot_q[index], plot.plot_column, pen, true);
  }
  for (int k = 0; k < TRACES; ++k) graph.*traces[k].last_y = pen.last_y[k];
  graph.last_sats_y = pen.last_sats_y;
}

void redraw_plot() {
  if (plot_hidden()) return;
  const DrawingFaultsIgnored drawing_faults;
  if (graph.float_zero_ref) follow_zero_refs();
  clear_plot_text();  // its cells cover the whole plot area
  draw_axes();
  plot.plot_column = 0;
  const int first = plot_window_first();
  for (int i = first; i != plot.plot_q_in; i = plot_q_next(i)) {
    draw_column(i);
    if (i == first && window_joins_stretch(first)) return;
    if (++plot.plot_column >= screen_layout.plot_width) break;
  }
}

}  // namespace vdoc
