#include "state/tsip_state.h"

namespace vdoc {

TsipState tsip_state;

}  // namespace vdoc
