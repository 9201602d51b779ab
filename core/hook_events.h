// What the alarm hook (/e=PROGRAM) is told: each receiver state change and
// alarm, no data from the receiver and data again, the serial device lost
// and back, the log failing and working again; in VDOC_* environment
// variables, with the event's kind and severity and (but for the device's
// events) the receiver's state.
#pragma once
#include <string>

namespace vdoc {

constexpr int HOOK_TIME_LIMIT_S = 30;  // a hook still running then is ended
constexpr int HOOK_GRACE_MS = 5000;    // at exit, for queued and running hooks to finish

// Starts the hook runners for options.hook_program; false with the reason.
bool hook_events_start(std::string& error);
// One event: alarm tells an alarm word's change from a state change; text
// is the event line's text.
void hook_events_tell(bool alarm, const char* text);

}  // namespace vdoc
