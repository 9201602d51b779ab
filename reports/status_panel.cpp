// Placeholder: the status panel is drawn with the supplemental timing report.
#include "reports/status_panel.h"

namespace vdoc {

bool holdover_seen = false;
int16_t status_row = 7;

void draw_status_panel(uint8_t) {}

}  // namespace vdoc
