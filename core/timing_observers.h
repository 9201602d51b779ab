// The two timing reports from packet to observers: each is read whole,
// checked, applied to the state, and the applied report is handed to its
// observers from one fixed table.
#pragma once

namespace vdoc {

void take_primary_timing();       // 0x8F-AB
void take_supplemental_timing();  // 0x8F-AC

}  // namespace vdoc
