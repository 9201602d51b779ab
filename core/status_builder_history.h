// Gathers the history ring's points from the supplemental timing reports,
// on the program thread, and publishes a copy whenever a point is added.
#pragma once
#include <cstdint>

namespace vdoc {

// One accepted report's measurements (ns, ppb, V, degrees C); sats_used is
// -1 before the satellites are listed; now is the host's Unix time, s.
void add_history_report(float pps_offset, float osc_offset, float dac_voltage, float temperature, int sats_used,
                        int64_t now);

}  // namespace vdoc
