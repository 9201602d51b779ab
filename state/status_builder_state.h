// What the status snapshot's builder has seen and last published, and the
// label tables the snapshot's readers list. Owned by core/status_builder.
#pragma once
#include <vector>

#include "state/status_snapshot.h"

namespace vdoc {

struct StatusBuilderState {
  bool status_seen = false;   // a supplemental timing report has been accepted
  bool sats_seen = false;     // a signal-level report has listed the satellites
  StatusSnapshot last_built;  // what was last published
  // Filled once from the code tables at start-up; the published labels
  // point into them.
  std::vector<CodeLabel> rcvr_mode_labels, disc_mode_labels, gps_status_labels, disc_activity_labels;
  std::vector<AlarmLabel> critical_labels, minor_labels;
};

extern StatusBuilderState status_builder;

}  // namespace vdoc
