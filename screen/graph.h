// The graph in the plot area: frame, grid, labels and one pixel column of
// traces per plot history entry. In text mode, and while pending_key shows
// a prompt, the filter menu or the help screen over the plot area, nothing
// here draws.
#pragma once
#include <cstdint>

#include "state/graph_state.h"

namespace vdoc {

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
