// The help screen listing the command keys.
#pragma once

namespace vdoc {

void show_help();

}  // namespace vdoc
