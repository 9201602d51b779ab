// The run's video mode on the console in use: set up when monitoring starts,
// text mode again when it ends.
#pragma once

namespace vdoc {

void enter_video();
void leave_video();

}  // namespace vdoc
