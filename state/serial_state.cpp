#include "state/serial_state.h"

namespace vdoc {

SerialState serial_state;

}  // namespace vdoc
