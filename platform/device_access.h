// Why the user may not open a device, and what would let them: the advice
// depends on who may open it (its group, its owner alone, or a service's
// device policy), so it is worked out from the node and the process.
#pragma once
#include <string>

namespace vdoc {

// The text for an open of path that failed with EACCES or EPERM.
std::string permission_denied_text(const std::string& path, int code);

}  // namespace vdoc
