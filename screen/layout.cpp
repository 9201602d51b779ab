/*
 * Turns the one-letter screen size option into the pixel, text-cell and plot geometry that the
 * graph code reads from screen_layout. It must run before enter_video in graphics mode, which
 * takes its mode number from here.
 */
#include "screen/layout.h"

#include "display/video.h"
#include "screen/graph.h"
#include "state/options.h"

namespace vdoc {

namespace {

struct SizeRow {
  int16_t mode, width, height, plot_top, sat_count_scale, filter_row;
};

constexpr SizeRow small_size{259, 800, 600, 408, 15, 18};
constexpr SizeRow medium_size{261, 1024, 768, 468, 30, 19};
constexpr SizeRow large_size{263, 1280, 960, 468, 30, 19};

}  // namespace

void compute_layout() {
  // Any letter other than 's' or 'l' gives the medium size.
  const SizeRow& r = options.screen_size == 's' ? small_size
                     : options.screen_size == 'l' ? large_size
                                                  : medium_size;
  ScreenLayout& l = screen_layout;
  l.graphics_mode = r.mode;
  l.screen_width = r.width;
  l.screen_height = r.height;
  l.char_width = 8;
  l.char_height = 16;
  l.text_cols = static_cast<int16_t>((l.screen_width + l.char_width - 1) / l.char_width);
  // Rounded up so that a partial last row counts: 600 / 16 gives 38.
  l.text_rows = static_cast<int16_t>((l.screen_height + l.char_height - 1) / l.char_height);
  l.plot_left = 0;
  l.plot_top = r.plot_top;
  l.plot_width = static_cast<int16_t>(l.screen_width - l.plot_left);
  l.plot_height = static_cast<int16_t>(l.screen_height - l.plot_top);
  // One less than half keeps both extremes inside the plot: height 300 gives 149, so rows run from
  // plot_top to plot_top + 298.
  l.plot_center = static_cast<int16_t>(l.plot_height / 2 - 1);
  l.plot_shift = 120;
  l.sat_count_scale = r.sat_count_scale;
  l.filter_row = r.filter_row;
  l.filter_col = 66;

  const int16_t centre = static_cast<int16_t>(l.plot_top + l.plot_center);
  graph.last_osc_y = graph.last_pps_y = graph.last_dac_y = graph.last_temp_y = centre;
  // The row sats_row gives for zero satellites.
  graph.last_sats_y = static_cast<int16_t>(l.plot_top + l.plot_height - 6);

  screen_allocate();
}

}  // namespace vdoc
