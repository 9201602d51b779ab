#include "state/pending_key.h"

namespace vdoc {

int16_t pending_key = 0;

}  // namespace vdoc
