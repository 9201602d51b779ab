// What a remote viewer sees of the oscillator: the disciplining parameters
// as the receiver reported them, the estimates, and a holdover's prediction.
#pragma once
#include <cstdint>

#include "state/disc_params.h"
#include "state/osc_watch.h"

namespace vdoc {

struct OscSnapshot {
  DiscParams params;                // as reported, group by group
  bool known[DISC_GROUPS] = {};     // the receiver has reported the group
  bool waiting[DISC_GROUPS] = {};   // values sent, the receiver's answer not yet in
  OscEstimate applied;              // ppb
  OscEstimate aging;                // ppb per day
  OscEstimate tempco;               // ppb per degree C
  bool in_holdover = false;
  bool predicting = false;          // in holdover with a prediction
  uint32_t holdover_secs = 0;       // s
  double predicted_ns = 0, predicted_sigma_ns = 0;
  double measured_ns = 0;           // the PPS offset the receiver reports meanwhile
  double budget_ns = 0;             // the time error the holdover may build up
  double budget_left_s = 0;         // s; negative: beyond 30 days

  bool operator==(const OscSnapshot&) const = default;
};

// Copies the oscillator's state as it stands.
void copy_osc_status(OscSnapshot& out);

}  // namespace vdoc
