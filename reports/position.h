// The position panel and the receiver's filter settings, with the position,
// velocity, I/O-option and filter reports.
#pragma once
#include <cstdint>

namespace vdoc {

// Filter settings as last reported by the receiver or set by key f;
// non-zero means on.
extern uint8_t pv_filter;
extern uint8_t static_filter;
extern uint8_t alt_filter;
extern uint8_t kalman_filter;

void reset_filters();

// Latitude, longitude and altitude under the receiver mode line.
void show_position();
// Forgets the position texts kept for the next redraw.
void reset_position_panel();
// The filter block at filter_row, filter_col.
void show_filter_panel();

}  // namespace vdoc
