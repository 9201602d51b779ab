// The receiver status panel, shown after every accepted supplemental report:
// receiver mode, survey and discipline blocks, the measurement column and
// the alarm column.
#pragma once
#include <cstdint>

namespace vdoc {

// Latches panels.holdover_seen when rcvr_status's discipline mode is a holdover.
void note_holdover();

// The first text row of the status blocks: 6 on a screen at most 600 pixels
// high once the receiver is known to have 12 channels, else 7.
int status_row();

// Paints the panel from rcvr_status.
void show_status_panel();

}  // namespace vdoc
