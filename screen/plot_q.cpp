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

PlotEntry* plot_q = nullptr;
int16_t plot_q_in = 0;
int16_t plot_q_out = 0;
int32_t plot_q_count = 0;
bool plot_q_wrapped = false;
int32_t plot_q_samples = 0;

int16_t plot_start = 0;
int16_t plot_column = 0;
bool plot_scrolled = false;
int32_t plot_scroll_pos = 0;

namespace {

constexpr int DEBUG_ROW = 21;

// The offset that shows the newest completed entries with plot_shift empty
// columns to their right.
int16_t live_start() {
  int start = (plot_q_in - plot_q_out) - (screen_layout.plot_width - screen_layout.plot_shift);
  if (start < 0) start = plot_q_wrapped ? start + PLOT_Q_SIZE : 0;
  return static_cast<int16_t>(start);
}

void show_debug_line() {
  char text[96];
  std::snprintf(text, sizeof text, "out=%d in=%d start=%d col=%d count=%ld     ", plot_q_out, plot_q_in,
                plot_start, plot_column, static_cast<long>(plot_q_count));
  draw_text(DEBUG_ROW, 0, LIGHT_RED, text);
}

// Moves plot_q_in to the next slot; a full ring drops its oldest entry.
void advance_plot_q() {
  plot_q_in = static_cast<int16_t>(plot_q_next(plot_q_in));
  plot_entry_changing(plot_q_in);
  plot_q_count = std::min(plot_q_count + 1, PLOT_Q_SIZE);
  if (plot_q_in == plot_q_out) {
    plot_q_out = static_cast<int16_t>(plot_q_next(plot_q_out));
    plot_q_count = PLOT_Q_SIZE;
    plot_q_wrapped = true;
  }
  plot_q[plot_q_in] = PlotEntry{};
}

}  // namespace

int plot_window_first() {
  // A full ring holds one completed entry less than plot_q_count says (the
  // slot being filled is one of the 10800); an offset past the newest entry
  // must give an empty window, not wrap round to the oldest entries.
  const int stored = plot_q_wrapped ? PLOT_Q_SIZE - 1 : plot_q_count;
  const int first = plot_q_out + std::clamp<int>(plot_start, 0, stored);
  return first >= PLOT_Q_SIZE ? first - PLOT_Q_SIZE : first;
}

void add_plot_sample() {
  if (run_switches.plot_debug) show_debug_line();

  PlotEntry& e = plot_q[plot_q_in];
  e.temp_sum += rcvr_status.temperature;
  e.dac_sum += rcvr_status.dac_voltage;
  e.osc_sum += rcvr_status.osc_offset;
  e.pps_sum += rcvr_status.pps_offset;
  e.sat_change |= satellites.pending_sat_change;
  satellites.pending_sat_change = 0;
  e.sats = static_cast<uint8_t>(satellites.used_sat_count);

  ++plot_q_samples;
  if (static_cast<float>(plot_q_samples) < run_switches.plot_interval) return;
  plot_q_samples = 0;

  // A held graph keeps drawing new entries while it has room, but never
  // fills its last column and never shifts.
  const ScreenLayout& l = screen_layout;
  const bool drawn = !plot_scrolled || plot_column < l.plot_width - 1;
  if (drawn) {
    draw_column(plot_q_in);
    ++plot_column;
  }
  advance_plot_q();

  if (drawn && plot_column >= l.plot_width) {
    plot_column = static_cast<int16_t>(l.plot_width - l.plot_shift);
    plot_start = live_start();
    redraw_plot();
  }
}

void reset_plot_state() {
  plot_q_out = plot_q_in = 0;
  plot_q_count = 0;
  plot_q_wrapped = false;
  plot_q_samples = 0;
  plot_start = plot_column = 0;
  plot_scrolled = false;
  plot_scroll_pos = 0;
  plot_entry_changing(-1);
  if (plot_q)
    for (int i = 0; i < PLOT_Q_SIZE; ++i) plot_q[i] = PlotEntry{};
}

void reset_plot_q() {
  plot_q_out = plot_q_in = 0;
  plot_q_count = 0;
  plot_q_wrapped = false;
  plot_q_samples = 0;
  plot_start = plot_column = 0;
  plot_entry_changing(0);
  plot_q[0] = PlotEntry{};  // the other slots are cleared as plot_q_in reaches them
  redraw_plot();
}

void plot_scroll_to(int32_t pos) {
  if (pos > plot_q_count) {
    pos = std::max(plot_q_count - 10, 0);
    console().bell();
  } else if (pos < 0) {
    pos = 0;
    console().bell();
  }
  plot_scroll_pos = pos;
  plot_scrolled = true;
  plot_start = static_cast<int16_t>(pos);
  redraw_plot();
}

void plot_live() {
  plot_scrolled = false;
  plot_scroll_pos = 0;
  plot_start = live_start();
  redraw_plot();
}

}  // namespace vdoc
