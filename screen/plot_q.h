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
extern int16_t plot_q_in;
extern int16_t plot_q_out;
extern int32_t plot_q_count;
extern bool plot_q_wrapped;
extern int16_t plot_q_samples;

extern int16_t plot_start;
extern int16_t plot_column;
extern bool plot_scrolled;
extern int32_t plot_scroll_pos;

void add_plot_sample();
void reset_plot_q();
void plot_scroll_to(int32_t pos);
void plot_live();

}  // namespace vdoc
