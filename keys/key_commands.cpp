/*
 * Binds keys to actions through three constant tables and holds the small functions those tables
 * point to. A lookup walks its table and gives null when no entry has the key. do_key asks for a
 * menu filter first, then an idle action, then a confirm command, so a key found early does not
 * reach the later tables. Actions that command the receiver and toggle a setting change the shared
 * state first, then send what it now holds.
 */
#include "keys/key_commands.h"

#include "adev/adev_export.h"
#include "adev/adev_q.h"
#include "adev/stab_live_run.h"
#include "keys/command_events.h"
#include "keys/keys.h"
#include "log/log.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/position_state.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "tsip/commands.h"

namespace vdoc {

namespace {

constexpr uint8_t EDGE_RISING = 0;
constexpr uint8_t EDGE_FALLING = 1;

void toggle(bool& flag) { flag = !flag; }

// One command carries all four PPS settings, so a caller changes its own setting in the shared
// state first and the others go out as they stand.
void send_pps_settings() {
  set_pps_config(run_switches.pps_enable ? 1 : 0, rcvr_status.pps_edge, options.cable_delay, bias_threshold);
}

void sync_pps_edge(uint8_t edge) {
  rcvr_status.pps_edge = edge;
  // Choosing an edge also switches the PPS on, even if it was disabled before.
  run_switches.pps_enable = true;
  send_pps_settings();
}

// The flag is flipped first and the command chosen from its new value: true becomes false and
// DISC_DISABLE goes out. The prompt describes the state before the flip, which is why do_key picks
// its text before calling the action.
void act_discipline() {
  toggle(rcvr_status.disc_enabled);
  discipline_command(rcvr_status.disc_enabled ? DISC_ENABLE : DISC_DISABLE);
}

void act_holdover() {
  toggle(keys_state.manual_holdover);
  discipline_command(keys_state.manual_holdover ? DISC_HOLDOVER_ON : DISC_HOLDOVER_OFF);
}

void act_pps_enable() {
  toggle(run_switches.pps_enable);
  send_pps_settings();
}

void act_survey() {
  // A survey_fixes of 0 is replaced by 2000. The parameters are sent before the start, so that the
  // survey runs with them.
  set_survey_params(1, 1, options.survey_fixes != 0 ? options.survey_fixes : 2000);
  start_survey();
}

void act_time_ref(uint8_t ref) {
  set_time_ref(ref);
  request_time_ref();  // so the time panel follows at once
}

void act_zero_ref() {
  toggle(graph.float_zero_ref);
  redraw_plot();
}

// The prompt names the edge opposite to the one the receiver last reported,
// so that edge is what is sent (the option copy may differ from the
// receiver's setting, which survives in its memory).
void act_osc_edge() {
  run_switches.osc_polarity = osc_on_rising_edge() ? EDGE_FALLING : EDGE_RISING;
  set_osc_sense(run_switches.osc_polarity);
}

// Keys are listed in lower case because do_key folds A to Z before it searches. A prompt with two
// texts also names the test that chooses between them. The f entry has no action, since its menu
// is served by menu_filters, and z sets to_receiver to false because it only changes the plot, so
// do_key does not note it as an operator command.
const ConfirmCommand confirm_commands[] = {
    {'d', {"This will disable oscillator Disciplining", "This will enable oscillator Disciplining", disciplining_on},
     act_discipline},
    {'e', {nullptr}, [] { save_segments(ALL_SEGMENTS); }},
    {'f', {"Enter filter to toggle: (P)v (S)tatic (A)ltitude (K)alman"}, nullptr},
    {'g', {"This will reference the PPS signal to GPS time"}, [] { act_time_ref(TIME_REF_GPS); }},
    {'h', {"This will exit user Holdover mode", "This will enter user Holdover mode", holdover_on}, act_holdover},
    {'j',
     {"This will Jam sync the PPS output to UTC time", "This will Jam sync the PPS output to GPS time",
      pps_referenced_to_utc},
     [] { discipline_command(DISC_JAM_SYNC); }},
    {'k', {"This will cold start (power up) reset the unit"}, cold_reset},
    {'p', {"This will disable the PPS signal", "This will enable the PPS signal", pps_on}, act_pps_enable},
    {'s', {"This will start a Survey and save the results"}, act_survey},
    {'u', {"This will reference the PPS signal to UTC time"}, [] { act_time_ref(TIME_REF_UTC); }},
    {'w', {"This will Warm reset and self-test the unit"}, warm_reset},
    {'z',
     {"This will lock the dac and temp plot Zero reference", "This will float the dac and temp plot Zero reference",
      zero_ref_floating},
     act_zero_ref,
     false},
    {'+', {"This will sync the PPS rising edge to the time signal"}, [] { sync_pps_edge(EDGE_RISING); }},
    {'-', {"This will sync the PPS falling edge to the time signal"}, [] { sync_pps_edge(EDGE_FALLING); }},
    {'^',
     {"This will sync the OSC falling edge to the time signal", "This will sync the OSC rising edge to the time signal",
      osc_on_rising_edge},
     act_osc_edge},
    {'!', {"This will hard reset the unit to the Factory state"}, factory_reset},
};

struct IdleCommand {
  int key;
  KeyAction act;
};

// These run on the first press, but only while nothing is pending; otherwise do_key just closes
// what is open. A key must not be in confirm_commands as well, because this table is searched
// first and would hide it there.
const IdleCommand idle_commands[] = {
    {'a',
     [] {
       adev_mode.adev_type = adev_mode.adev_type == 0 ? 1 : 0;
       redraw_plot();
     }},
    {'c',
     [] {
       toggle(graph.show_sat_graph);
       redraw_plot();
     }},
    {'i',
     [] {
       run_switches.plot_interval = plot_interval_is_1s() ? 10.0f : 1.0f;
       reset_plot_q();  // entries of the old interval cannot be mixed with the new
     }},
    {'l', switch_log_by_key},
    {'n', live_stability_restart},
    {'o',
     [] {
       toggle(graph.show_osc_graph);
       redraw_plot();
     }},
    {'r', redraw_plot},
    {'v', adev_step_live_kind},
    {'m', [] { export_run_records(); }},
};

struct MenuFilter {
  int key;
  uint8_t* filter;
};

// These letters mean something else outside the menu (p, s and k are confirm keys, a is an idle
// key), so do_key searches here only while the filter menu is pending. The pointers lead straight
// into position_state, where the caller flips the value in place.
const MenuFilter menu_filters[] = {
    {'p', &position_state.pv_filter},
    {'s', &position_state.static_filter},
    {'a', &position_state.alt_filter},
    {'k', &position_state.kalman_filter},
};

}  // namespace

const ConfirmCommand* find_confirm_command(int key) {
  for (const ConfirmCommand& c : confirm_commands)
    if (c.key == key) return &c;
  return nullptr;
}

KeyAction find_idle_action(int key) {
  for (const IdleCommand& c : idle_commands)
    if (c.key == key) return c.act;
  return nullptr;
}

uint8_t* find_menu_filter(int key) {
  for (const MenuFilter& m : menu_filters)
    if (m.key == key) return m.filter;
  return nullptr;
}

// The command holds all four filters, so a changed one must already be stored in position_state
// when this is called.
void send_filters() {
  const PositionState& f = position_state;
  set_filters(f.pv_filter, f.static_filter, f.alt_filter, f.kalman_filter);
}

}  // namespace vdoc
