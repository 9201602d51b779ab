/*
 * Defines the log's shared failure state, which starts as not failing.
 */
#include "state/log_health.h"

namespace vdoc {

bool log_failing = false;
char log_fail_reason[LOG_FAIL_REASON_SIZE] = "";

}  // namespace vdoc
