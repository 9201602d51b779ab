// The graph in the plot area: frame, grid, labels and one pixel column of
// traces per plot history entry. In text mode, and while pending_key shows
// a prompt, the filter menu or the help screen over the plot area, nothing
// here draws.
#pragma once
#include <cstdint>

namespace vdoc {

extern bool show_osc_graph;
extern bool show_sat_graph;
extern bool float_zero_ref;  // the zero references follow the newest visible entry
extern float dac_zero_ref;   // V drawn on the centre line; 0 = unset
extern float temp_zero_ref;  // degrees C drawn on the centre line; 0 = unset

// Pixel rows of each trace's previous point.
extern int16_t last_osc_y, last_pps_y, last_dac_y, last_temp_y, last_sats_y;

void reset_graph();
void draw_axes();
// Draws the plot_q entry at index in graph column plot_column.
void draw_column(int index);
// The plot_q slot index (every slot for -1) is about to be reused or
// cleared: a kept-back drawing of it is carried out first.
void plot_entry_changing(int index);
// Clears the plot area and draws the axes and the visible window; leaves
// plot_column at the column for the next completed entry.
void redraw_plot();

}  // namespace vdoc
