#include "adev/stab_live_run.h"

#include <string>

#include "log/log.h"
#include "state/options.h"
#include "state/rcvr_status.h"

namespace vdoc {

LiveRun live_run;

namespace {

constexpr uint32_t seconds_per_week = 604800;
void start_sums() {
  live_run.pps = make_live_stability(1.0, live_max_af);
  live_run.osc = make_live_stability(1.0, live_max_af);
  live_run.started = true;
}

}  // namespace

void live_stability_sample() {
  const uint32_t tow = rcvr_status.tow;
  if (tow == 0) return;  // no time of week (none reported yet): no reading, as the log writes no row
  if (options.stab_after_lock && !live_run.lock_seen) {
    if (!phase_locked(rcvr_status.disc_mode, rcvr_status.disc_activity)) return;
    live_run.lock_seen = true;
    log_line("#! stability statistics start: phase locked at tow %lu\n", static_cast<unsigned long>(tow));
  }
  if (!live_run.started) start_sums();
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
  live_add(live_run.pps, static_cast<double>(rcvr_status.pps_offset) * 1e-9);
  live_run.osc_phase += static_cast<double>(rcvr_status.osc_offset) * 1e-9;  // ppb over 1 s
  live_add(live_run.osc, live_run.osc_phase);
}

void live_stability_restart() {
  if (live_run.started) {
    live_restart(live_run.pps);
    live_restart(live_run.osc);
  }
  live_run.osc_phase = 0;
  live_run.have_last = false;
  live_run.readings = 0;
  live_run.tables_at = -1;
  live_run.lock_seen = false;
  log_line("#! stability statistics restarted at tow %lu\n", static_cast<unsigned long>(rcvr_status.tow));
}

const std::vector<StabPoint>& live_stability_table(int source, StabKind kind) {
  if (live_run.started && (live_run.tables_at < 0 || live_run.readings - live_run.tables_at >= 10)) {
    for (int k = 0; k < stab_kind_count; ++k) {
      live_run.tables[0][k] = live_table(live_run.pps, static_cast<StabKind>(k));
      live_run.tables[1][k] = live_table(live_run.osc, static_cast<StabKind>(k));
    }
    live_run.tables_at = live_run.readings;
  }
  return live_run.tables[source == 0 ? 0 : 1][static_cast<int>(kind)];
}

void live_stability_log_tables() {
  if (!live_run.started) return;
  const struct {
    const char* label;
    const LiveStability* live;
  } sources[] = {{"PPS", &live_run.pps}, {"OSC", &live_run.osc}};
  for (const auto& source : sources) {
    long readings = source.live->in_segment;
    for (long size : source.live->segment_sizes) readings += size;
    log_line("#\n");
    log_line("#  %s stability over %ld readings in %zu segments - tau0=1 secs (kind tau deviation (n) alpha [68%% bounds])\n",
             source.label, readings, source.live->segment_sizes.size() + (source.live->in_segment > 0 ? 1 : 0));
    for (int k = 0; k < stab_kind_count; ++k) {
      const StabKind kind = static_cast<StabKind>(k);
      for (const StabPoint& p : live_table(*source.live, kind)) {
        if (p.min && p.max && p.alpha)
          log_line("# %-6s %8ld tau  %.4le (n=%ld) %2d [%.4le %.4le]\n", std::string(stab_kind_name(kind)).c_str(),
                   p.af, p.sigma, p.n, *p.alpha, *p.min, *p.max);
        else
          log_line("# %-6s %8ld tau  %.4le (n=%ld)\n", std::string(stab_kind_name(kind)).c_str(), p.af, p.sigma, p.n);
      }
    }
  }
}

void reset_live_stability() { live_run = LiveRun{}; }

}  // namespace vdoc
