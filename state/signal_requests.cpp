/*
 * Holds the flag, clear at start, that asks for the log's reopening.
 */
#include "state/signal_requests.h"

namespace vdoc {

std::atomic<bool> log_reopen_request{false};

}  // namespace vdoc
