// Placeholder: the plot history keeps its storage; adding, scrolling and
// resetting come with the graph.
#include "screen/plot_q.h"

namespace vdoc {

PlotEntry* plot_q = nullptr;
int16_t plot_q_in = 0;
int16_t plot_q_out = 0;
int32_t plot_q_count = 0;
bool plot_q_wrapped = false;
int16_t plot_q_samples = 0;

int16_t plot_start = 0;
int16_t plot_column = 0;
bool plot_scrolled = false;
int32_t plot_scroll_pos = 0;

void add_plot_sample() {}
void reset_plot_q() {}
void plot_scroll_to(int32_t) {}
void plot_live() {}

}  // namespace vdoc
