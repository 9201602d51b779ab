#include "state/hook_runs.h"

namespace vdoc {

HookRuns hook_runs;

}  // namespace vdoc
