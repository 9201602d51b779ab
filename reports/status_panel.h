// The receiver status panel, shown after every accepted supplemental report:
// receiver mode, survey and discipline blocks, the measurement column and
// the alarm column.
#pragma once
#include <cstdint>

namespace vdoc {

extern bool holdover_seen;  // latched at the first holdover of the run
extern int16_t status_row;  // first text row of the status blocks

// Works out status_row: 6 on a screen at most 600 pixels high once the
// receiver is known to have 12 channels, else 7.
void update_status_row();
void reset_status_panel();

// Paints the panel from rcvr_status.
void show_status_panel();

}  // namespace vdoc
