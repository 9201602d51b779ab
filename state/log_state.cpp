#include "state/log_state.h"

namespace vdoc {

LogState log_state;

}  // namespace vdoc
