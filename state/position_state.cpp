#include "state/position_state.h"

namespace vdoc {

PositionState position_state;

}  // namespace vdoc
