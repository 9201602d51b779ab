// Placeholder: the tables are shown and logged with the ADEV computation.
#include "adev/adev_table.h"

namespace vdoc {

void adev_show_table(const AdevTable&, int, uint8_t) {}
void adev_log_table(const AdevTable&) {}
float adev_decade_pos(float) { return -14; }

}  // namespace vdoc
