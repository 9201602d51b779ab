// The plot history: one entry per plot interval, the last 10800 of them,
// and which of them the graph shows (live or held by the scroll keys).
#pragma once
#include <cstdint>

namespace vdoc {

struct PlotEntry {
  float osc_sum;     // ppb, summed over the entry's samples
  float pps_sum;     // ns
  float dac_sum;     // V
  float temp_sum;    // degrees C
  uint8_t sat_change;  // 0, or 0x80 | used-satellite count when the fix's satellites changed
  uint8_t sats;        // used-satellite count at the entry's last sample
};
static_assert(sizeof(PlotEntry) == 20);

constexpr int PLOT_Q_SIZE = 10800;       // slots in use
constexpr int PLOT_Q_ALLOC = 10801;

extern PlotEntry* plot_q;
extern int16_t plot_q_in;       // slot being filled
extern int16_t plot_q_out;      // oldest completed entry
extern int32_t plot_q_count;    // completed entries, at most PLOT_Q_SIZE
extern bool plot_q_wrapped;     // the ring has overwritten its oldest entry
// Samples added to the slot at plot_q_in. 32 bits, so that an interval of
// more than 32767 s still completes its entries.
extern int32_t plot_q_samples;

extern int16_t plot_start;      // offset from plot_q_out of the entry in graph column 0
extern int16_t plot_column;     // graph column of the next completed entry
extern bool plot_scrolled;      // held by the scroll keys
extern int32_t plot_scroll_pos; // the held position; 0 while live

// Adds the current measurements to the open entry; a completed entry is
// drawn as one graph column, and the live graph shifts at the right edge.
void add_plot_sample();
// Empties the history (the view mode stays) and redraws.
void reset_plot_q();
// Back to the start: empty history, live view; keeps the allocation, without drawing.
void reset_plot_state();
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
