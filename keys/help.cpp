// Placeholder: the help screen comes with the key table.
#include "keys/help.h"

namespace vdoc {

void show_help() {}

}  // namespace vdoc
