// The plot history: one entry per plot interval, the last 10800 of them,
// and which of them the graph shows (live or held by the scroll keys).
#pragma once
#include <cstdint>
#include <memory>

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

struct PlotState {
  std::unique_ptr<PlotEntry[]> plot_q;  // PLOT_Q_ALLOC entries, allocated at start-up
  int16_t plot_q_in = 0;       // slot being filled
  int16_t plot_q_out = 0;      // oldest completed entry
  int32_t plot_q_count = 0;    // completed entries, at most PLOT_Q_SIZE
  bool plot_q_wrapped = false; // the ring has overwritten its oldest entry
  // Samples added to the slot at plot_q_in. 32 bits, so that an interval of
  // more than 32767 s still completes its entries.
  int32_t plot_q_samples = 0;

  int16_t plot_start = 0;      // offset from plot_q_out of the entry in graph column 0
  int16_t plot_column = 0;     // graph column of the next completed entry
  bool plot_scrolled = false;  // held by the scroll keys
  int32_t plot_scroll_pos = 0; // the held position; 0 while live
};

extern PlotState plot;

}  // namespace vdoc
