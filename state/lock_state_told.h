// What the service manager was last told of the receiver's lock state
// (systemd's STATUS= line). Owned by core/service_status.
#pragma once
#include <cstdint>

namespace vdoc {

struct LockStateTold {
  bool status_known = false;  // a status report has been accepted
  // The inputs of the status last sent (none sent yet: all ones), so that
  // the unchanged status of every second is not formed again.
  uint64_t status_inputs = UINT64_MAX;
};

extern LockStateTold lock_state_told;

}  // namespace vdoc
