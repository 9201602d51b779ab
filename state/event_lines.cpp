#include "state/event_lines.h"

namespace vdoc {

EventLines event_lines;

}  // namespace vdoc
