// The graph's switches and pens: which traces are shown, their zero
// references, where each trace's last point lies, and off-screen the
// stretches of columns kept back until a picture is asked for.
#pragma once
#include <cstdint>
#include <vector>

namespace vdoc {

constexpr int GRAPH_TRACES = 4;  // OSC, PPS, DAC, TEMP

// What drawing a column reads besides its entry, and the points it leaves
// for the next column.
struct GraphPen {
  float ref[GRAPH_TRACES];  // each trace's zero reference; 0 for one drawn about zero
  float interval;           // s, the plot interval
  bool shown[GRAPH_TRACES];
  bool sats_shown;
  int16_t last_y[GRAPH_TRACES];  // pixel rows
  int16_t last_sats_y;
};

// A stretch of columns drawn one after another, kept back as one entry of
// the off-screen drawing and drawn from the plot history when needed.
struct GraphRun {
  int first_index;   // plot history slot of the first column
  int first_column;
  int count;
  GraphPen pen;      // as it was before the first column
  int y0, y1;        // the pixel rows its lines may reach
  uint64_t kept;     // its entry in the kept-back drawing
};

struct GraphState {
  bool show_osc_graph = false;
  bool show_sat_graph = true;
  bool float_zero_ref = true;  // the zero references follow the newest visible entry
  float dac_zero_ref = 0;      // V drawn on the centre line; 0 = unset
  float temp_zero_ref = 0;     // degrees C drawn on the centre line; 0 = unset
  // Pixel rows of each trace's previous point.
  int16_t last_osc_y = 0, last_pps_y = 0, last_dac_y = 0, last_temp_y = 0, last_sats_y = 0;
  std::vector<GraphRun> runs;
};

extern GraphState graph;

}  // namespace vdoc
