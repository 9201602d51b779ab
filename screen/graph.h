// The graph in the plot area: frame, grid, labels and trace columns.
#pragma once
#include <cstdint>

namespace vdoc {

extern bool show_osc_graph;
extern bool show_sat_graph;
extern bool float_zero_ref;
extern float dac_zero_ref;   // V drawn on the centre line; 0 = unset
extern float temp_zero_ref;  // degrees C drawn on the centre line; 0 = unset

// Pixel rows of each trace's previous point.
extern int16_t last_osc_y, last_pps_y, last_dac_y, last_temp_y, last_sats_y;

void draw_axes();
void draw_column(int index);
void redraw_plot();

}  // namespace vdoc
