#include "core/program_state.h"

#include "adev/adev_q.h"
#include "core/no_data.h"
#include "core/service_status.h"
#include "core/status_builder.h"
#include "keys/keys.h"
#include "log/log.h"
#include "net/relay.h"
#include "net/status_server.h"
#include "net/time_feed.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/hook_runner.h"
#include "reports/decoders.h"
#include "reports/position.h"
#include "reports/satellites.h"
#include "serial/com.h"
#include "state/reset.h"
#include "state/screen_picture.h"

namespace vdoc {

// From the top library down, so that what closes a port or a file runs
// before the counters it may bump are cleared. The status server goes first,
// before the snapshot and labels it reads; the relay after the serial
// reader that feeds it has stopped.
void reset_program_state() {
  stop_status_server();
  reset_status_builder();
  reset_screen_picture();
  reset_no_data();
  reset_service_status();
  hook_stop(std::chrono::milliseconds(0));  // ends any run at once
  reset_keys();
  reset_filters();
  reset_position_panel();
  reset_sat_panel();
  reset_adev();
  reset_log();
  reset_com();
  relay_stop();
  time_feed_stop();
  reset_console();
  events_hold(false);  // the held lines go out
  reset_shared_state();
}

}  // namespace vdoc
