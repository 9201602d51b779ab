#include "state/lock_state_told.h"

namespace vdoc {

LockStateTold lock_state_told;

}  // namespace vdoc
