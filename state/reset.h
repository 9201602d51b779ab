// Puts the state of state/ back to its start values, as before main.
#pragma once

namespace vdoc {

void reset_shared_state();

}  // namespace vdoc
