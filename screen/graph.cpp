// Placeholder: the graph switches and previous points; drawing comes later.
#include "screen/graph.h"

namespace vdoc {

bool show_osc_graph = false;
bool show_sat_graph = true;
bool float_zero_ref = true;
float dac_zero_ref = 0;
float temp_zero_ref = 0;

int16_t last_osc_y = 0, last_pps_y = 0, last_dac_y = 0, last_temp_y = 0, last_sats_y = 0;

void draw_axes() {}
void draw_column(int) {}
void redraw_plot() {}

}  // namespace vdoc
