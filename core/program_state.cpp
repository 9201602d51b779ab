#include "core/program_state.h"

#include "display/video.h"
#include "log/log.h"
#include "net/relay.h"
#include "net/status_server.h"
#include "net/time_feed.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/hook_runner.h"
#include "reports/decoders.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "serial/com.h"
#include "state/reset.h"
#include "state/screen_picture.h"

namespace vdoc {

// Two steps. First what holds resources lets them go, from the top library
// down: threads are stopped and files and ports closed while the state they
// read and the counters they may bump are still there. The status server
// goes first, before the snapshot and labels it reads; the relay after the
// serial reader that feeds it has stopped. Then reset_shared_state() assigns
// every state struct anew, so that no member can be missed.
void reset_program_state() {
  stop_status_server();
  reset_screen_picture();
  hook_stop(std::chrono::milliseconds(0));  // ends any run at once
  reset_log();
  reset_com();
  relay_stop();
  time_feed_stop();
  reset_console();
  events_hold(false);  // the held lines go out
  reset_shared_state();
}

}  // namespace vdoc
