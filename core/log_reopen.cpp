/*
 * Takes and clears the pending request in one step; without an open log it is dropped.
 */
#include "core/log_reopen.h"

#include "log/log.h"
#include "platform/events.h"
#include "state/signal_requests.h"

namespace vdoc {

void reopen_log_if_asked() {
  if (!log_reopen_request.exchange(false) || !log_state.log_file) return;
  log_reopen();
  event_line("SIGHUP: log reopened");
}

}  // namespace vdoc
