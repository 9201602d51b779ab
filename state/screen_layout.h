// Screen geometry, fixed once at start-up from the video size option.
#pragma once
#include <cstdint>

namespace vdoc {

struct ScreenLayout {
  int16_t graphics_mode;
  int16_t screen_width, screen_height;    // pixels
  int16_t char_width, char_height;        // pixels per character cell
  int16_t text_cols, text_rows;
  int16_t plot_left, plot_top, plot_width, plot_height, plot_center;  // pixels
  int16_t plot_shift;                     // graph columns moved left at the right edge
  int16_t sat_count_scale;                // pixels per satellite
  int16_t filter_row, filter_col;         // text position of the filter panel
};

extern ScreenLayout screen_layout;

}  // namespace vdoc
