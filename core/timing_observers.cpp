#include "core/timing_observers.h"

#include <cstdint>

#include "core/hook_events.h"
#include "core/service_status.h"
#include "core/status_builder.h"
#include "log/log.h"
#include "net/time_feed.h"
#include "reports/timing_reports.h"
#include "serial/packets.h"
#include "state/rcvr_status.h"
#include "tsip/query_cycle.h"
#include "tsip/reader.h"

namespace vdoc {

namespace {

template <class Applied>
struct Observer {
  void (*take)(const Applied&);
  uint8_t outcomes;  // the ReportOutcome bits of the reports it takes
};

constexpr uint8_t EVERY_REPORT = REPORT_TAKEN | REPORT_REFUSED | REPORT_SPOILED;

void note_status_report(const SupplementalApplied&) { status_after_supplemental(); }

void tell_hook(const SupplementalApplied& a) {
  if (a.before == a.after) return;
  for (const StatusChangeLine& l : status_change_lines(a.before, a.after, rcvr_status.tow))
    hook_events_tell(l.alarm, l.text.c_str());
}

void update_service_status(const SupplementalApplied&) { service_status_update(true); }

// In the order the log and the screen need: the log's row, then its
// comments on that second (the stability record's gap, the status changes,
// the oscillator's estimates); the plot; the panels marked, to be painted
// from the state when someone looks; then what leaves the program.
constexpr Observer<SupplementalApplied> supplemental_observers[] = {
    // Due by count, so a spoiled report counts too: its ADEV sample repeats
    // the last accepted values, and its log row stays due.
    {count_adev_sample, EVERY_REPORT},
    {count_log_row, EVERY_REPORT},
    {take_stability_sample, REPORT_TAKEN},
    // After the row, whose temperature step compares with the last ones.
    {remember_measurements, REPORT_TAKEN},
    {write_status_changes, REPORT_TAKEN},
    {watch_oscillator, REPORT_TAKEN},
    {add_plot_history, REPORT_TAKEN},
    {refresh_adev_tables, REPORT_TAKEN},
    {mark_status_panel, REPORT_TAKEN},
    // The snapshot's history and the pictures of this second, once its
    // panels and plot are in.
    {note_status_report, REPORT_TAKEN},
    {tell_hook, REPORT_TAKEN},
    {update_service_status, REPORT_TAKEN},
};

void feed_time(const PrimaryApplied&) { time_feed_report(rcvr_status, current_packet().received_ns); }
void step_query_cycle(const PrimaryApplied&) { query_cycle_step(); }

constexpr Observer<PrimaryApplied> primary_observers[] = {
    {note_time_taken, REPORT_TAKEN | REPORT_REFUSED},
    {write_time_comments, REPORT_TAKEN},
    {mark_time_panel, REPORT_TAKEN},
    {feed_time, REPORT_TAKEN},
    // The primary report is the clock of the polling: one step a report,
    // whether or not it was taken.
    {step_query_cycle, EVERY_REPORT},
};

template <class Applied, size_t N>
void hand_to(const Observer<Applied> (&observers)[N], const Applied& a) {
  for (const Observer<Applied>& o : observers)
    if (o.outcomes & a.outcome) o.take(a);
}

}  // namespace

void take_primary_timing() {
  const PrimaryReport p = read_primary_timing(packet_fields());
  hand_to(primary_observers, apply_primary_timing(p, packet_end_clean()));
}

void take_supplemental_timing() {
  const SupplementalReport s = read_supplemental_timing(packet_fields());
  hand_to(supplemental_observers, apply_supplemental_timing(s, packet_end_clean()));
}

}  // namespace vdoc
