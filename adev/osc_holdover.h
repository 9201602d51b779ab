// The time error a holdover builds up, predicted from the state when it
// began: the frequency the loop held, the oscillator's drift and temperature
// coefficient, the temperature since, and the stability measured before.
#pragma once

#include "state/osc_watch.h"

namespace vdoc {

constexpr double OSC_BUDGET_HORIZON_S = 30 * 86400.0;  // no prediction of the budget beyond

struct HoldoverPrediction {
  double error_ns;  // predicted PPS offset
  double sigma_ns;  // its one-sigma uncertainty
};

// The prediction after secs of holdover with temp_integral degree-seconds of
// temperature change since it began.
HoldoverPrediction predict_holdover(const OscWatch& w, double secs, double temp_integral);

// Seconds from now until |error| plus its uncertainty reaches budget_ns,
// the temperature staying where it is; 0 when it has; negative beyond the
// horizon.
double holdover_budget_left(const OscWatch& w, double budget_ns);

}  // namespace vdoc
