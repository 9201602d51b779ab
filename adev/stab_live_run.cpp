/*
 * Feeds one PPS and one oscillator reading per receiver report into two sets of running sums, and
 * serves tables, a history record and log lines from them. Sampling and restarting change the
 * shared live_run state, where finished tables are cached and renewed by the number of readings
 * since. The first accepted sample creates the sums, so the table and log functions test started
 * before computing anything.
 */
#include "adev/stab_live_run.h"

#include <string>

#include "log/log.h"
#include "state/options.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

constexpr uint32_t seconds_per_week = 604800;
void start_sums() {
  live_run.pps = make_live_stability(1.0, live_max_af, live_history_readings);
  live_run.osc = make_live_stability(1.0, live_max_af, live_history_readings);
  live_run.started = true;
}

// The Modified Julian Date of the reading, from the date and time the
// receiver last reported (0 before it has reported a date).
double reading_mjd() {
  const RcvrStatus& r = rcvr_status;
  if (r.year == 0 || r.month < 1 || r.month > 12 || r.day < 1) return 0;
  // The date gives the whole day and the time of day its fraction: 12:00:00 adds 0.5.
  return static_cast<double>(modified_julian_day(r.year, r.month, r.day)) +
         (r.hours * 3600.0 + r.minutes * 60.0 + r.seconds) / 86400.0;
}

// TOTDEV is due again once the history has grown by a thousandth since it
// was last computed, and by ten readings.
bool totdev_due() {
  // Negative means not computed since the start or a restart.
  if (live_run.totdev_at < 0) return true;
  const long since = live_run.readings - live_run.totdev_at;
  // A history of 100000 readings waits for 100 new ones; below 10000 the floor of ten decides.
  return since >= 10 && since * 1000 >= static_cast<long>(live_run.pps.history.size());
}

}  // namespace

void live_stability_sample() {
  const uint32_t tow = rcvr_status.tow;
  if (tow == 0) return;  // no time of week (none reported yet): no reading, as the log writes no row
  // The lock is needed only to begin: once seen, a later loss of lock does not stop the sampling
  // until a restart clears lock_seen.
  if (options.stab_after_lock && !live_run.lock_seen) {
    if (!phase_locked(rcvr_status.disc_mode, rcvr_status.disc_activity)) return;
    live_run.lock_seen = true;
    log_line("#! stability statistics start: phase locked at tow %lu\n", static_cast<unsigned long>(tow));
  }
  if (!live_run.started) start_sums();
  // have_last keeps the first reading after a start or restart from counting as a gap. A repeated
  // time of week does count as one.
  if (live_run.have_last && tow != (live_run.last_tow + 1) % seconds_per_week) {
    live_gap(live_run.pps);
    live_gap(live_run.osc);
    ++live_run.gaps;
    log_line("#! stability gap: tow %lu after tow %lu, new segment\n", static_cast<unsigned long>(tow),
             static_cast<unsigned long>(live_run.last_tow));
  }
  live_run.have_last = true;
  live_run.last_tow = tow;
  ++live_run.readings;
  const double mjd = reading_mjd();
  live_add(live_run.pps, static_cast<double>(rcvr_status.pps_offset) * 1e-9, mjd);
  // One ppb held for a second moves the phase by 1 ns, so 5 ppb adds 5e-9 s. The sum runs on
  // across gaps, which is harmless because no term spans one.
  live_run.osc_phase += static_cast<double>(rcvr_status.osc_offset) * 1e-9;  // ppb over 1 s
  live_add(live_run.osc, live_run.osc_phase, mjd);
}

void live_stability_restart() {
  if (live_run.started) {
    live_restart(live_run.pps);
    live_restart(live_run.osc);
  }
  live_run.osc_phase = 0;
  // These go back together with the count: with readings at zero, a leftover tables_at of 5000
  // would keep the old tables on show until reading 5010.
  live_run.have_last = false;
  live_run.readings = 0;
  live_run.tables_at = -1;
  live_run.totdev_at = -1;
  live_run.lock_seen = false;
  log_line("#! stability statistics restarted at tow %lu\n", static_cast<unsigned long>(rcvr_status.tow));
}

const std::vector<StabPoint>& live_stability_table(int source, StabKind kind) {
  // Both sources and all kinds but TOTDEV are renewed together, since they share the one mark
  // tables_at. The reference returned points into this cache, so a later call can change the rows
  // behind it.
  if (live_run.started && (live_run.tables_at < 0 || live_run.readings - live_run.tables_at >= 10)) {
    for (int k = 0; k < stab_kind_count; ++k) {
      if (static_cast<StabKind>(k) == StabKind::totdev) continue;
      live_run.tables[0][k] = live_table(live_run.pps, static_cast<StabKind>(k));
      live_run.tables[1][k] = live_table(live_run.osc, static_cast<StabKind>(k));
    }
    live_run.tables_at = live_run.readings;
  }
  if (kind == StabKind::totdev && live_run.started && totdev_due()) {
    const int k = static_cast<int>(StabKind::totdev);
    live_run.tables[0][k] = live_table(live_run.pps, StabKind::totdev);
    live_run.tables[1][k] = live_table(live_run.osc, StabKind::totdev);
    live_run.totdev_at = live_run.readings;
  }
  return live_run.tables[source == 0 ? 0 : 1][static_cast<int>(kind)];
}

PhaseRecord live_stability_record(int source) {
  const LiveStability& live = source == 0 ? live_run.pps : live_run.osc;
  PhaseRecord record;
  record.tau0 = live.tau0;
  record.x = live.history;
  // The history holds the segments back to back, so each one's first index is the sum of the
  // counts before it.
  std::size_t first = 0;
  for (const LiveSegment& s : live.history_segments) {
    record.segments.push_back(TimedSegment{s.mjd, first, static_cast<std::size_t>(s.count)});
    first += static_cast<std::size_t>(s.count);
  }
  return record;
}

void live_stability_log_tables() {
  if (!live_run.started) return;
  const struct {
    const char* label;
    const LiveStability* live;
  } sources[] = {{"PPS", &live_run.pps}, {"OSC", &live_run.osc}};
  for (const auto& source : sources) {
    // Closed segments are in segment_sizes and the open one in in_segment: 300 and 500 closed with
    // 200 open make 1000 readings in 3 segments.
    long readings = source.live->in_segment;
    for (long size : source.live->segment_sizes) readings += size;
    log_line("#\n");
    log_line("#  %s stability over %ld readings in %zu segments - tau0=1 secs (kind tau deviation (n) alpha [68%% bounds])\n",
             source.label, readings, source.live->segment_sizes.size() + (source.live->in_segment > 0 ? 1 : 0));
    for (int k = 0; k < stab_kind_count; ++k) {
      const StabKind kind = static_cast<StabKind>(k);
      // Computed afresh rather than taken from the cache, which may lag behind the last readings.
      for (const StabPoint& p : live_table(*source.live, kind)) {
        // Rows without a noise type or bounds, such as those of MTIE and TIE rms, take the shorter
        // form.
        if (p.min && p.max && p.alpha)
          log_line("# %-6s %8ld tau  %.4le (n=%ld) %2d [%.4le %.4le]\n", std::string(stab_kind_name(kind)).c_str(),
                   p.af, p.sigma, p.n, *p.alpha, *p.min, *p.max);
        else
          log_line("# %-6s %8ld tau  %.4le (n=%ld)\n", std::string(stab_kind_name(kind)).c_str(), p.af, p.sigma, p.n);
      }
    }
  }
}

}  // namespace vdoc
