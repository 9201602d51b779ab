#include "state/keys_state.h"

namespace vdoc {

KeysState keys_state;

}  // namespace vdoc
