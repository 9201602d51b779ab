#include "state/counters.h"

namespace vdoc {

Counters counters;

}  // namespace vdoc
