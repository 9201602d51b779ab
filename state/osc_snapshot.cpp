/*
 * Gathers the reported parameters, the oscillator watch's estimates and the holdover budget from
 * the options into one snapshot, overwriting every field of out.
 */
#include "state/osc_snapshot.h"

#include <algorithm>

#include "state/options.h"

namespace vdoc {

void copy_osc_status(OscSnapshot& out) {
  const DiscParamsState& d = disc_params;
  const OscWatch& w = osc_watch;
  out.params = d.reported;
  std::copy(std::begin(d.known), std::end(d.known), out.known);
  std::copy(std::begin(d.waiting), std::end(d.waiting), out.waiting);
  out.applied = w.applied;
  out.aging = w.aging;
  out.tempco = w.tempco;
  out.in_holdover = w.in_holdover;
  // A predicting flag still set outside a holdover reads as false here; the predicted figures
  // below are copied either way.
  out.predicting = w.in_holdover && w.predicting;
  out.holdover_secs = w.hold_secs;
  out.predicted_ns = w.predicted_ns;
  out.predicted_sigma_ns = w.predicted_sigma_ns;
  out.measured_ns = w.measured_ns;
  out.budget_ns = options.holdover_budget_ns;
  out.budget_left_s = w.budget_left_s;
}

}  // namespace vdoc
