// The identity block in column 38: firmware versions, manufacturing date and
// serial number.
#pragma once
#include <cstdint>

namespace vdoc {

constexpr int IDENTITY_COL = 38;

// Rows 2 and 3 of the block from rcvr_identity, shared by the hardware
// version report and the manufacturing parameters; the later report stays on
// the screen.
void show_mfg_lines();

}  // namespace vdoc
