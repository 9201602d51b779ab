#include "state/osc_watch.h"

namespace vdoc {

OscWatch osc_watch;

}  // namespace vdoc
