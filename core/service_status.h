// The receiver's lock state as the service's STATUS= line for systemd.
#pragma once
#include <string>

namespace vdoc {

// "Phase locked, Normal; GPS: Doing fixes", "No data from the receiver", ...
std::string lock_state_text();
// Sends the lock state when it changed; run after each accepted status
// report (after_report) and when the data stop or come back.
void service_status_update(bool after_report);

}  // namespace vdoc
