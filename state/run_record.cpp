#include "state/run_record.h"

namespace vdoc {

RunRecord run_record;

}  // namespace vdoc
