// Driving the plot history and the graph in tests: one layout set up as
// start-up does, samples fed as the supplemental timing report feeds them,
// and the screen model read back by pixel column and text row.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/screen_text.h"

namespace vdoc::test {

// One supplemental timing report's measurements.
struct Sample {
  float pps = 0;   // ns
  float osc = 0;   // ppb
  float dac = 0;   // V
  float temp = 0;  // degrees C
  int16_t sats = 0;
  uint8_t sat_change = 0;
};

// Sets the video size ('s', 'm', 'l'), prepares the program in graphics and
// puts the plot history, the view and the graph switches to their start.
void start_graph(char size);

// Stores the sample as an accepted report would and adds it to the plot
// history, count times.
void add_sample(const Sample& s, int count = 1);

// y of the centre line, and of the lowest row of the centre-based range.
int centre_y();
int lowest_y();

// Rows strictly inside the frame (plot_top + 1 to bottom - 1) of pixel
// column x that have the colour.
std::vector<int> rows_with(int x, uint8_t colour);


}  // namespace vdoc::test
