// ADEV tables as text and curves in the plot area, and as a log section.
#pragma once
#include <vector>

#include "adev/adev_q.h"
#include "adev/stability.h"

namespace vdoc {

void adev_show_table(const AdevTable& table, int first_row, uint8_t colour);
void adev_log_table(const AdevTable& table);
float adev_decade_pos(float v);

// The live statistics of one source in one kind, as a table beside the
// graph shows them.
struct LiveTableView {
  int source = 0;  // 0 PPS, 1 OSC
  StabKind kind = StabKind::oadev;
  long readings = 0;  // taken since the statistics started
  const std::vector<StabPoint>* rows = nullptr;
  float top = 0, bottom = 0;  // deviations at the ends of the curve's vertical scale
};

// Draws the view where the source's table goes: every other octave when
// the rows do not fit, the 68 % bounds and the term counts where the screen
// is wide enough, and the bounds as bars on the curve.
void adev_show_live_table(const LiveTableView& view, int first_row, uint8_t colour);
// Blanks a table's heading and rows, when the tables change what they show.
void adev_blank_table(int first_row);
// "ADEV" ... "TIE rms".
const char* adev_kind_heading(StabKind kind);

}  // namespace vdoc
