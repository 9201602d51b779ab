// The plot history (state/plot_history.h): samples added, entries completed
// and drawn, and the window the graph shows.
#pragma once
#include <cstdint>

#include "state/plot_history.h"

namespace vdoc {

// Adds the current measurements to the open entry; a completed entry is
// drawn as one graph column, and the live graph shifts at the right edge.
void add_plot_sample();
// Empties the history (the view mode stays) and redraws.
void reset_plot_q();
// Holds the view at pos, clamped with a bell, and redraws.
void plot_scroll_to(int32_t pos);
// Follows the newest entries again and redraws.
void plot_live();

// The visible window: its first ring index, and the index after i. The
// window runs from plot_window_first() up to, not including, plot_q_in,
// for at most plot_width entries.
int plot_window_first();
inline int plot_q_next(int i) { return i + 1 == PLOT_Q_SIZE ? 0 : i + 1; }

}  // namespace vdoc
