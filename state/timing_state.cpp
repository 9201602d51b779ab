#include "state/timing_state.h"

namespace vdoc {

TimingState timing;

}  // namespace vdoc
