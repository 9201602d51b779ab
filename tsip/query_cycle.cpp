// Placeholder: the start-up requests and the query cycle come with the command set.
#include "tsip/query_cycle.h"

namespace vdoc {

int16_t query_step = 0;

void startup_requests() {}
void query_cycle_step() {}

}  // namespace vdoc
