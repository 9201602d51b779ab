#include "state/relay_state.h"

namespace vdoc {

RelayState relay;

}  // namespace vdoc
