// ADEV tables as text and curves in the plot area, and as a log section.
#pragma once
#include "adev/adev_q.h"

namespace vdoc {

void adev_show_table(const AdevTable& table, int first_row, uint8_t colour);
void adev_log_table(const AdevTable& table);
float adev_decade_pos(float v);

}  // namespace vdoc
