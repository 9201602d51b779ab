#include "state/live_stability.h"

namespace vdoc {

LiveRun live_run;

}  // namespace vdoc
