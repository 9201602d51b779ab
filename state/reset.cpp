/*
 * Puts the program's shared globals back to their start values. Most are assigned a freshly made
 * object, which also lets go of the buffers the old one owned; the status snapshot and history go
 * through their own functions. The assignments stop no thread and take no lock, so threads using
 * this state must have ended first.
 */
#include "state/reset.h"

#include <cstring>

#include "state/adev_mode.h"
#include "state/adev_state.h"
#include "state/counters.h"
#include "state/disc_params.h"
#include "state/keys_state.h"
#include "state/event_lines.h"
#include "state/graph_state.h"
#include "state/hook_runs.h"
#include "state/live_stability.h"
#include "state/lock_state_told.h"
#include "state/log_state.h"
#include "state/no_data_watch.h"
#include "state/options.h"
#include "state/osc_watch.h"
#include "state/panels_state.h"
#include "state/pending_key.h"
#include "state/picture_run.h"
#include "state/plot_history.h"
#include "state/position_state.h"
#include "state/rcvr_identity.h"
#include "state/rcvr_status.h"
#include "state/receiver_link.h"
#include "state/relay_state.h"
#include "state/run_switches.h"
#include "state/satellites.h"
#include "state/screen_drawing.h"
#include "state/screen_layout.h"
#include "state/screen_model.h"
#include "state/serial_state.h"
#include "state/service_notice.h"
#include "state/signal_requests.h"
#include "state/status_history.h"
#include "state/status_builder_state.h"
#include "state/status_snapshot.h"
#include "state/time_feed_state.h"
#include "state/timing_state.h"
#include "state/tsip_state.h"

namespace vdoc {

void reset_shared_state() {
  options = Options{};
  std::memset(blank_line, 0, BLANK_LINE_SIZE);
  rcvr_status = RcvrStatus{};
  rcvr_identity = RcvrIdentity{};
  // Comes before status_builder is reset below, because published labels point into its tables.
  reset_status_snapshot();
  reset_status_history();
  screen_layout = ScreenLayout{};
  pending_key = 0;
  picture_run = PictureRun{};
  satellites = SatelliteState{};
  position_state = PositionState{};
  adev_mode = AdevMode{};
  counters = Counters{};
  log_state = LogState{};
  log_reopen_request = false;
  receiver_link = LINK_UP;
  disc_params = DiscParamsState{};
  osc_form = OscForm{};
  osc_watch = OscWatch{};
  no_data_watch = NoDataWatch{};
  lock_state_told = LockStateTold{};
  status_builder = StatusBuilderState{};
  // These are the built-in defaults; the command line's values come back only through
  // run_switches_from.
  run_switches = RunSwitches{};
  adev_state = AdevState{};
  keys_state = KeysState{};
  screen = ScreenModel{};
  // Sets cell_clock back to 1, so blocks stamped by the old clock, such as position_block, must be
  // reset too.
  drawing = ScreenDrawing{};
  // Frees plot_q and leaves it null until it is allocated again.
  plot = PlotState{};
  graph = GraphState{};
  time_feed = TimeFeedState{};
  // Assigning over a std::thread that is still joinable terminates the program, so relay_stop must
  // have joined it.
  relay = RelayState{};
  service_notice = ServiceNotice{};
  event_lines = EventLines{};
  hook_runs = HookRuns{};
  timing = TimingState{};
  panels = PanelsState{};
  serial_state = SerialState{};
  tsip_state = TsipState{};
  live_run = LiveRun{};
}

}  // namespace vdoc
