#include "screen/plot_q.h"

#include <algorithm>
#include <cstdio>

#include "display/video.h"
#include "platform/console.h"
#include "screen/graph.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "state/satellites.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr int DEBUG_ROW = 21;

// The offset that shows the newest completed entries with plot_shift empty
// columns to their right.
int16_t live_start() {
  int start = (plot.plot_q_in - plot.plot_q_out) - (screen_layout.plot_width - screen_layout.plot_shift);
  if (start < 0) start = plot.plot_q_wrapped ? start + PLOT_Q_SIZE : 0;
  return static_cast<int16_t>(start);
}

void show_debug_line() {
  char text[96];
  std::snprintf(text, sizeof text, "out=%d in=%d start=%d col=%d count=%ld     ", plot.plot_q_out, plot.plot_q_in,
                plot.plot_start, plot.plot_column, static_cast<long>(plot.plot_q_count));
  draw_text(DEBUG_ROW, 0, LIGHT_RED, text);
}

// Moves plot_q_in to the next slot; a full ring drops its oldest entry.
void advance_plot_q() {
  plot.plot_q_in = static_cast<int16_t>(plot_q_next(plot.plot_q_in));
  plot_entry_changing(plot.plot_q_in);
  plot.plot_q_count = std::min(plot.plot_q_count + 1, PLOT_Q_SIZE);
  if (plot.plot_q_in == plot.plot_q_out) {
    plot.plot_q_out = static_cast<int16_t>(plot_q_next(plot.plot_q_out));
    plot.plot_q_count = PLOT_Q_SIZE;
    plot.plot_q_wrapped = true;
  }
  plot.plot_q[plot.plot_q_in] = PlotEntry{};
}

}  // namespace

int plot_window_first() {
  // A full ring holds one completed entry less than plot_q_count says (the
  // slot being filled is one of the 10800); an offset past the newest entry
  // must give an empty window, not wrap round to the oldest entries.
  const int stored = plot.plot_q_wrapped ? PLOT_Q_SIZE - 1 : plot.plot_q_count;
  const int first = plot.plot_q_out + std::clamp<int>(plot.plot_start, 0, stored);
  return first >= PLOT_Q_SIZE ? first - PLOT_Q_SIZE : first;
}

void add_plot_sample() {
  if (run_switches.plot_debug) show_debug_line();

  PlotEntry& e = plot.plot_q[plot.plot_q_in];
  e.temp_sum += rcvr_status.temperature;
  e.dac_sum += rcvr_status.dac_voltage;
  e.osc_sum += rcvr_status.osc_offset;
  e.pps_sum += rcvr_status.pps_offset;
  e.sat_change |= satellites.pending_sat_change;
  satellites.pending_sat_change = 0;
  e.sats = static_cast<uint8_t>(satellites.used_sat_count);

  ++plot.plot_q_samples;
  if (static_cast<float>(plot.plot_q_samples) < run_switches.plot_interval) return;
  plot.plot_q_samples = 0;

  // A held graph keeps drawing new entries while it has room, but never
  // fills its last column and never shifts.
  const ScreenLayout& l = screen_layout;
  const bool drawn = !plot.plot_scrolled || plot.plot_column < l.plot_width - 1;
  if (drawn) {
    draw_column(plot.plot_q_in);
    ++plot.plot_column;
  }
  advance_plot_q();

  if (drawn && plot.plot_column >= l.plot_width) {
    plot.plot_column = static_cast<int16_t>(l.plot_width - l.plot_shift);
    plot.plot_start = live_start();
    redraw_plot();
  }
}

void reset_plot_q() {
  plot.plot_q_out = plot.plot_q_in = 0;
  plot.plot_q_count = 0;
  plot.plot_q_wrapped = false;
  plot.plot_q_samples = 0;
  plot.plot_start = plot.plot_column = 0;
  plot_entry_changing(0);
  plot.plot_q[0] = PlotEntry{};  // the other slots are cleared as plot_q_in reaches them
  redraw_plot();
}

void plot_scroll_to(int32_t pos) {
  if (pos > plot.plot_q_count) {
    pos = std::max(plot.plot_q_count - 10, 0);
    console().bell();
  } else if (pos < 0) {
    pos = 0;
    console().bell();
  }
  plot.plot_scroll_pos = pos;
  plot.plot_scrolled = true;
  plot.plot_start = static_cast<int16_t>(pos);
  redraw_plot();
}

void plot_live() {
  plot.plot_scrolled = false;
  plot.plot_scroll_pos = 0;
  plot.plot_start = live_start();
  redraw_plot();
}

}  // namespace vdoc
