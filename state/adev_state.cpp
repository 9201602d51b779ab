/*
 * Defines the ADEV state with an empty ring, and the slot pointer, null until init_queues
 * allocates it.
 */
#include "state/adev_state.h"

namespace vdoc {

AdevState adev_state;
AdevEntry* adev_q = nullptr;

}  // namespace vdoc
