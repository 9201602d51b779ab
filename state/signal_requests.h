// What a signal asks of the program thread beyond ending the run.
#pragma once
#include <atomic>

namespace vdoc {

// SIGHUP without a controlling terminal (a service): reopen the log, so
// that logrotate's renamed file is let go and a new one begun.
extern std::atomic<bool> log_reopen_request;

}  // namespace vdoc
