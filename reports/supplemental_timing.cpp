// The supplemental timing report (0x8F-AC): the receiver's operating state
// and measurements, applied to the state, and the observers of reports/ that
// do what is done once a second with fresh values.
#include <cfloat>
#include <cmath>

#include "adev/adev_file.h"
#include "adev/adev_page.h"
#include "adev/adev_q.h"
#include "adev/osc_watch.h"
#include "adev/stab_live_run.h"
#include "log/log.h"
#include "reports/panels.h"
#include "reports/osc_page.h"
#include "reports/timing_reports.h"
#include "reports/status_panel.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"
#include "state/status_snapshot.h"
#include "state/timing_state.h"

namespace vdoc {

namespace {

constexpr uint8_t DISC_MODE_DISABLED = 6;
constexpr int PLOT_DEBUG_EXTRA = 10790;  // samples added at once with /d, beyond one screen

// A reading outside [low, high], or not a number, keeps the last accepted one.
float guarded(float value, float low, float high, float last) { return value >= low && value <= high ? value : last; }

void take_over(const SupplementalReport& s) {
  RcvrStatus& r = rcvr_status;
  r.rcvr_mode = s.rcvr_mode;
  r.disc_mode = s.disc_mode;
  r.survey_progress = s.survey_progress;
  r.holdover_secs = s.holdover_secs;
  r.critical_alarms = s.critical_alarms;
  r.minor_alarms = s.minor_alarms;
  r.gps_status = s.gps_status;
  r.disc_activity = s.disc_activity;
  // The offsets have no range, but a NaN or an infinity would poison every
  // ADEV table for the next 22000 samples: such a reading keeps the last one.
  // Counted, so that the arithmetic faults such readings raise are explained
  // in the exit summary.
  r.pps_offset = guarded(s.pps_offset, -FLT_MAX, FLT_MAX, r.last_pps_offset);
  r.osc_offset = guarded(s.osc_offset, -FLT_MAX, FLT_MAX, r.last_osc_offset);
  r.bad_offsets += !std::isfinite(s.pps_offset) + !std::isfinite(s.osc_offset);
  r.dac_voltage = guarded(s.dac_voltage, -10.0f, 10.0f, r.last_dac_voltage);
  r.temperature = guarded(s.temperature, -100.0f, 100.0f, r.last_temperature);
  r.latitude = s.latitude;
  r.longitude = s.longitude;
  r.altitude = s.altitude;
  note_holdover();
}

StatusWords status_words(const RcvrStatus& r) {
  return {r.rcvr_mode, r.gps_status, r.disc_mode, r.disc_activity, r.critical_alarms, r.minor_alarms};
}

}  // namespace

SupplementalReport read_supplemental_timing(tsip::FieldReader& f) {
  SupplementalReport s;
  s.rcvr_mode = f.u8();
  s.disc_mode = f.u8();
  s.survey_progress = f.u8();
  s.holdover_secs = f.u32();
  s.critical_alarms = f.u16();
  s.minor_alarms = f.u16();
  s.gps_status = f.u8();
  s.disc_activity = f.u8();
  f.skip(2);
  s.pps_offset = f.f32();
  s.osc_offset = f.f32();
  f.skip(4);
  s.dac_voltage = f.f32();
  s.temperature = f.f32();
  s.latitude = f.f64();
  s.longitude = f.f64();
  s.altitude = f.f64();
  f.skip(8);
  return s;
}

SupplementalApplied apply_supplemental_timing(const SupplementalReport& s, bool clean) {
  SupplementalApplied a;
  if (!clean) return a;
  a.outcome = REPORT_TAKEN;
  take_over(s);
  RcvrStatus& r = rcvr_status;
  a.after = status_words(r);
  a.first = !timing.first_taken;
  if (a.first) {
    timing.first_taken = true;
    // The first report writes no alarm change.
    timing.compared.critical_alarms = r.critical_alarms;
    timing.compared.minor_alarms = r.minor_alarms;
    r.disc_enabled = r.disc_mode != DISC_MODE_DISABLED;
  }
  a.before = timing.compared;
  timing.compared = a.after;
  return a;
}

void count_adev_sample(const SupplementalApplied&) {
  if (adev_mode.adev_from_file) return;
  ++adev_state.adev_tick;
  if (adev_state.adev_tick >= adev_mode.adev_period) {
    adev_add_sample();
    adev_state.adev_tick = 0;
  }
}

void count_log_row(const SupplementalApplied& a) {
  if (!log_state.log_file) return;
  ++log_state.log_elapsed;
  if (log_state.log_elapsed >= options.log_interval) a.outcome == REPORT_TAKEN ? log_write_row() : log_row_spoiled();
}

void take_stability_sample(const SupplementalApplied&) { live_stability_sample(); }

void remember_measurements(const SupplementalApplied&) {
  RcvrStatus& r = rcvr_status;
  r.last_pps_offset = r.pps_offset;
  r.last_osc_offset = r.osc_offset;
  r.last_dac_voltage = r.dac_voltage;
  r.last_temperature = r.temperature;
}

void refresh_adev_tables(const SupplementalApplied&) {
  // The tables are drawn beside the graph only, and read by the status
  // snapshot: text mode without the status server shows them nowhere (the
  // exit computes its own). Where no one looks until the end, they are
  // computed when someone does.
  if ((run_switches.text_mode && !status_snapshots_wanted()) || !adev_count_report()) return;
  // Pictures at given seconds show them as a window would.
  if (status_snapshots_wanted() || !options.picture_times.empty())
    adev_refresh_due();
  else
    mark_panel(adev_refresh_due);
}

void mark_status_panel(const SupplementalApplied&) { mark_panel(show_status_panel); }

void write_status_changes(const SupplementalApplied& a) { log_status_changes(a.before, a.after); }

void watch_oscillator(const SupplementalApplied&) {
  osc_watch_report();
  show_osc_page();
  show_adev_page();
}

void add_plot_history(const SupplementalApplied& a) {
  if (run_switches.plot_debug) {
    for (int i = 0; i < screen_layout.plot_width + PLOT_DEBUG_EXTRA; ++i) add_plot_sample();
    run_switches.plot_debug = false;
  }
  add_plot_sample();
  if (a.first) redraw_plot();
}

}  // namespace vdoc
