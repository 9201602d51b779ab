// The requests sent once at start-up and the rotation of requests driven by
// the primary timing report.
#pragma once
#include <cstdint>

namespace vdoc {

extern int16_t query_step;  // last step of the cycle that ran; 0 after a wrap

void reset_query_cycle();

void startup_requests();
void query_cycle_step();

}  // namespace vdoc
