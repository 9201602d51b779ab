// The requests sent once at start-up and the rotation of requests driven by
// the primary timing report.
#pragma once

namespace vdoc {

void startup_requests();
void query_cycle_step();

}  // namespace vdoc
