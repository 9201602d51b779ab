#include "adev/osc_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "adev/osc_fit.h"
#include "adev/osc_holdover.h"
#include "log/log.h"
#include "state/disc_params.h"
#include "state/options.h"
#include "state/osc_watch.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

constexpr uint32_t MIN_BIN_FILL = OSC_BIN_SECONDS / 2;  // a bin cut short by a lost lock keeps this many
constexpr double PPS_MEAN_TC = 10.0;       // s
constexpr double DEFAULT_LOOP_TC = 100.0;  // s, until the receiver reports its own
constexpr double AVAR_BLOCKS = 20.0;       // blocks the running Allan variance spans
constexpr double SUMMARY_SPAN = 6 * 3600.0;  // s of locked data the summary's line needs
// A loop just locked still lags the oscillator's warm-up: bins begin once
// it has been locked this long, and this many loop time constants.
constexpr uint32_t SETTLE_SECS = 3600;
constexpr double SETTLE_TIME_CONSTANTS = 10.0;

bool locked() {
  return phase_locked(rcvr_status.disc_mode, rcvr_status.disc_activity);
}

bool holding() {
  return in_holdover(rcvr_status.disc_mode);
}

double gps_seconds() { return static_cast<double>(rcvr_status.week) * 604800.0 + rcvr_status.tow; }

double loop_time_constant() {
  const double tc = disc_params.known[DISC_GROUP_LOOP] ? disc_params.reported.time_constant : DEFAULT_LOOP_TC;
  return std::clamp(std::isfinite(tc) ? tc : DEFAULT_LOOP_TC, 10.0, 10000.0);
}

bool gain_known() { return disc_params.known[DISC_GROUP_OSC] && std::isfinite(disc_params.reported.gain); }

void close_bin(OscWatch& w) {
  if (w.bin_n >= MIN_BIN_FILL) {
    const double n = w.bin_n;
    // The temperature's slope over the bin, by least squares on (t - start).
    const double mean_dt = w.bin_t / n - w.bin_start;
    const double sxx = w.bin_dt2 - n * mean_dt * mean_dt;
    const double sxy = w.bin_dt_temp - mean_dt * w.bin_temp;
    const double rate = sxx > 0 ? sxy / sxx * 3600.0 : 0.0;
    if (w.bins.size() >= OSC_BINS_KEPT) w.bins.erase(w.bins.begin());
    w.bins.push_back({w.bin_t / n, w.bin_dac / n, w.bin_osc / n, w.bin_temp / n, rate});
    if (gain_known()) {
      const double g = ppb_per_volt(disc_params.reported.gain);
      const double mean = w.bin_dac / n;
      const double sd = std::sqrt(std::max(0.0, w.bin_dac2 / n - mean * mean));
      w.applied = {true, g * mean, std::fabs(g) * sd / std::sqrt(n), n};
    }
  }
  w.bin_n = 0;
  w.bin_t = w.bin_dac = w.bin_dac2 = w.bin_osc = w.bin_temp = 0;
  w.bin_dt2 = w.bin_dt_temp = 0;
}

// A "#!" line when the estimate has moved by more than its uncertainty
// since the last one.
void log_if_moved(const OscEstimate& e, bool& logged, double& logged_value, const char* what, const char* unit) {
  if (!e.valid || (logged && std::fabs(e.value - logged_value) <= e.sigma)) return;
  log_line("#! oscillator %s %+.5f %s +- %.5f over %.1f h\n", what, e.value, unit, e.sigma, e.span_s / 3600.0);
  logged = true;
  logged_value = e.value;
}

void refit(OscWatch& w) {
  if (!gain_known()) return;
  const OscFit fit = fit_oscillator(w.bins, ppb_per_volt(disc_params.reported.gain));
  w.aging = fit.aging;
  w.tempco = fit.tempco;
  log_if_moved(w.aging, w.aging_logged, w.logged_aging, "aging", "ppb/day");
  log_if_moved(w.tempco, w.tempco_logged, w.logged_tempco, "temperature coefficient", "ppb/C");
}

void take_locked_second(OscWatch& w) {
  const RcvrStatus& r = rcvr_status;
  const double tc = loop_time_constant();
  if (!w.means_started) {
    w.mean_osc = r.osc_offset;
    w.mean_pps = r.pps_offset;
    w.pps_var = 0;
    w.means_started = true;
  }
  w.mean_osc += (r.osc_offset - w.mean_osc) / tc;
  const double d = r.pps_offset - w.mean_pps;
  w.mean_pps += d / PPS_MEAN_TC;
  w.pps_var += (d * d - w.pps_var) / PPS_MEAN_TC;
  w.last_temp = r.temperature;

  w.block_sum += r.osc_offset;
  if (++w.block_n >= static_cast<uint32_t>(tc)) {
    const double mean = w.block_sum / w.block_n;
    if (w.blocks > 0) {
      const double weight = 1.0 / std::min<double>(w.blocks, AVAR_BLOCKS);
      const double half_square = 0.5 * (mean - w.last_block) * (mean - w.last_block);
      w.block_avar += (half_square - w.block_avar) * weight;
      const double d = mean - w.blocks_mean;
      w.blocks_mean += d * weight;
      w.block_var += (d * d - w.block_var) * weight;
    } else {
      w.blocks_mean = mean;
    }
    w.last_block = mean;
    ++w.blocks;
    w.block_n = 0;
    w.block_sum = 0;
  }

  if (++w.locked_secs < std::max<double>(SETTLE_SECS, SETTLE_TIME_CONSTANTS * tc)) return;
  const double t = gps_seconds();
  if (w.bin_n == 0) w.bin_start = t;
  const double dt = t - w.bin_start;
  w.bin_t += t;
  w.bin_dt2 += dt * dt;
  w.bin_dt_temp += dt * r.temperature;
  w.bin_dac += r.dac_voltage;
  w.bin_dac2 += static_cast<double>(r.dac_voltage) * r.dac_voltage;
  w.bin_osc += r.osc_offset;
  w.bin_temp += r.temperature;
  if (++w.bin_n >= OSC_BIN_SECONDS) {
    close_bin(w);
    refit(w);
  }
}

void begin_holdover(OscWatch& w) {
  w.in_holdover = true;
  w.predicting = false;
  w.hold_x0 = w.means_started ? w.mean_pps : rcvr_status.pps_offset;
  w.hold_f0 = w.means_started ? w.mean_osc : rcvr_status.osc_offset;
  w.hold_sigma_y = std::sqrt(w.block_avar);
  // The held frequency may be off by as much as the loop's frequency strays
  // from block to block.
  w.hold_f0_sigma = std::sqrt(w.block_var);
  w.hold_temp0 = w.means_started ? w.last_temp : rcvr_status.temperature;
  w.hold_temp_integral = 0;
  w.hold_aging = w.aging;
  w.hold_tempco = w.tempco;
}

void holdover_second(OscWatch& w) {
  const RcvrStatus& r = rcvr_status;
  w.hold_secs = r.holdover_secs;
  w.hold_temp_now = r.temperature;
  w.hold_temp_integral += r.temperature - w.hold_temp0;
  w.measured_ns = r.pps_offset;
  // Without a few loop time constants of locked data before, there is no
  // frequency to start from nor a stability to judge it by.
  if (w.blocks < 2) return;
  const HoldoverPrediction p = predict_holdover(w, w.hold_secs, w.hold_temp_integral);
  w.predicting = true;
  w.predicted_ns = p.error_ns;
  w.predicted_sigma_ns = p.sigma_ns;
  w.budget_left_s = holdover_budget_left(w, options.holdover_budget_ns);
}

void end_holdover(OscWatch& w) {
  if (w.predicting)
    log_line("#! holdover of %u s ended: predicted error %.1f ns +- %.1f, measured %.1f ns\n", w.hold_secs,
             w.predicted_ns, w.predicted_sigma_ns, w.measured_ns);
  w.in_holdover = false;
  w.predicting = false;
  w.means_started = false;  // the loop pulls the phase back: averages start afresh
}

}  // namespace

void osc_watch_report() {
  OscWatch& w = osc_watch;
  if (holding()) {
    w.locked_secs = 0;
    if (w.bin_n > 0) close_bin(w);
    if (!w.in_holdover) begin_holdover(w);
    holdover_second(w);
    return;
  }
  if (w.in_holdover) end_holdover(w);
  if (locked() && rcvr_status.year != 0) {
    take_locked_second(w);
    return;
  }
  w.locked_secs = 0;
  if (w.bin_n > 0) {
    close_bin(w);
    refit(w);
  }
}

void print_osc_summary() {
  const OscWatch& w = osc_watch;
  if (!w.aging.valid || w.aging.span_s < SUMMARY_SPAN) return;
  if (w.tempco.valid)
    std::printf("*** oscillator: aging %.5f ppb/day +- %.5f, temperature coefficient %.5f ppb/C +- %.5f\n",
                w.aging.value, w.aging.sigma, w.tempco.value, w.tempco.sigma);
  else
    std::printf("*** oscillator: aging %.5f ppb/day +- %.5f, temperature coefficient unknown (too little change)\n",
                w.aging.value, w.aging.sigma);
}

}  // namespace vdoc
