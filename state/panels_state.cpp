#include "state/panels_state.h"

namespace vdoc {

PanelsState panels;

}  // namespace vdoc
