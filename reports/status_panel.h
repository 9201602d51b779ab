// The receiver status panel, drawn after every accepted supplemental report.
#pragma once
#include <cstdint>

namespace vdoc {

extern bool holdover_seen;
extern int16_t status_row;

void draw_status_panel(uint8_t survey_progress);

}  // namespace vdoc
