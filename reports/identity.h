// The identity block in column 38: firmware versions, manufacturing date and
// serial number.
#pragma once
#include <cstdint>

namespace vdoc {

constexpr int IDENTITY_COL = 38;

// Rows 2 and 3 of the block, shared by the hardware version report and the
// manufacturing parameters; the later report stays on the screen.
void draw_mfg_lines(int hour, int day, int month, int year, int serial_prefix, uint32_t serial);

}  // namespace vdoc
