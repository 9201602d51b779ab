/*
 * Extrapolates the PPS error of a holdover from the hold_ values in OscWatch, and searches that
 * same prediction for the moment the budget is used up. The search reaches predict_holdover
 * through spent, and neither changes the watch.
 */
#include "adev/osc_holdover.h"

#include <cmath>

namespace vdoc {

namespace {

constexpr double DAY = 86400.0;

double spent(const OscWatch& w, double secs) {
  // Extends the integral at the present temperature: 500 degree-seconds so far and 2 degrees above
  // the start give 700 after 100 s more.
  const double integral = w.hold_temp_integral + (w.hold_temp_now - w.hold_temp0) * (secs - w.hold_secs);
  const HoldoverPrediction p = predict_holdover(w, secs, integral);
  return std::fabs(p.error_ns) + p.sigma_ns;
}

}  // namespace

HoldoverPrediction predict_holdover(const OscWatch& w, double secs, double temp_integral) {
  // 1 ppb of frequency offset moves the PPS by 1 ns a second.
  const double aging = w.hold_aging.valid ? w.hold_aging.value / DAY : 0.0;           // ppb per s
  const double aging_sigma = w.hold_aging.valid ? w.hold_aging.sigma / DAY : 0.0;
  const double tempco = w.hold_tempco.valid ? w.hold_tempco.value : 0.0;              // ppb per degree
  const double tempco_sigma = w.hold_tempco.valid ? w.hold_tempco.sigma : 0.0;
  HoldoverPrediction p;
  // Drift integrates twice, hence the half square: 0.864 ppb per day is 1e-5 ppb per s, or 500 ns
  // after 10000 s.
  p.error_ns = w.hold_x0 + w.hold_f0 * secs + 0.5 * aging * secs * secs + tempco * temp_integral;
  const double terms[] = {
      std::sqrt(w.pps_var),         // the PPS offset it started from
      w.hold_f0_sigma * secs,       // the frequency it started with
      w.hold_sigma_y * secs,        // the oscillator's own wander since
      0.5 * aging_sigma * secs * secs,
      tempco_sigma * std::fabs(temp_integral),
  };
  // Summed as squares, treating the terms as independent: 3 and 4 ns give 5.
  double sum = 0;
  for (double t : terms) sum += t * t;
  p.sigma_ns = std::sqrt(sum);
  return p;
}

double holdover_budget_left(const OscWatch& w, double budget_ns) {
  const double now = w.hold_secs;
  if (spent(w, now) >= budget_ns) return 0;
  const double horizon = now + OSC_BUDGET_HORIZON_S;
  if (spent(w, horizon) < budget_ns) return -1;
  double low = now, high = now + 60;
  // Doubles the reach until it brackets the crossing: one 200 s ahead ends between 120 and 240.
  while (high < horizon && spent(w, high) < budget_ns) {
    low = high;
    high = std::min(horizon, now + 2 * (high - now));
  }
  for (int i = 0; i < 40 && high - low > 1; ++i) {
    const double mid = 0.5 * (low + high);
    (spent(w, mid) < budget_ns ? low : high) = mid;
  }
  return high - now;
}

}  // namespace vdoc
