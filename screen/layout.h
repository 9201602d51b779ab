// Choosing the screen geometry from the video size option.
#pragma once
#include "state/screen_layout.h"

namespace vdoc {

// Fills screen_layout from options.screen_size and sets the graph's
// previous-point rows.
void compute_layout();

}  // namespace vdoc
