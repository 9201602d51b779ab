/*
 * Drives the graph through the program's global state: start_graph resets the plot view and
 * receiver status, add_sample writes one report's values and adds them to the history, and
 * rows_with reads pixels back. The y positions come from the layout, so start_graph has to run
 * first.
 */
#include "support/plot_support.h"

#include "display/video.h"
#include "keys/keys.h"
#include "reports/satellites.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/screen_layout.h"
#include "support/harness.h"

namespace vdoc::test {

void start_graph(char size) {
  // Set before prepare_program, which computes the layout from the options.
  options.screen_size = size;
  prepare_program();
  // The plot view and the graph switches at their start values, for tests
  // that start several graphs in one test.
  plot.plot_q_samples = 0;
  plot.plot_start = plot.plot_column = 0;
  plot.plot_scrolled = false;
  plot.plot_scroll_pos = 0;
  graph.show_osc_graph = false;
  graph.show_sat_graph = true;
  graph.float_zero_ref = true;
  graph.dac_zero_ref = graph.temp_zero_ref = 0;
  pending_key = 0;
  rcvr_status = RcvrStatus{};
}

void add_sample(const Sample& s, int count) {
  for (int i = 0; i < count; ++i) {
    // Current and last values are set alike, so code that reads either one gets this sample.
    rcvr_status.pps_offset = rcvr_status.last_pps_offset = s.pps;
    rcvr_status.osc_offset = rcvr_status.last_osc_offset = s.osc;
    rcvr_status.dac_voltage = rcvr_status.last_dac_voltage = s.dac;
    rcvr_status.temperature = rcvr_status.last_temperature = s.temp;
    satellites.used_sat_count = s.sats;
    // Set on each pass, so that every repeat is added with the same flag.
    satellites.pending_sat_change = s.sat_change;
    add_plot_sample();
  }
}

int centre_y() { return screen_layout.plot_top + screen_layout.plot_center; }
int lowest_y() { return screen_layout.plot_top + 2 * screen_layout.plot_center; }

std::vector<int> rows_with(int x, uint8_t colour) {
  std::vector<int> rows;
  // With plot_top 100 and plot_height 101, bottom is 200 and rows 101 to 199 are read.
  const int bottom = screen_layout.plot_top + screen_layout.plot_height - 1;
  for (int y = screen_layout.plot_top + 1; y < bottom; ++y)
    if (pixel_at(x, y) == colour) rows.push_back(y);
  return rows;
}

}  // namespace vdoc::test
