// The service's SIGHUP: the log is let go and opened again by name.
#pragma once

namespace vdoc {

// When a SIGHUP without a terminal has asked for it since the last call,
// reopens an open log (logrotate has renamed it) and says so.
void reopen_log_if_asked();

}  // namespace vdoc
