#include "state/screen_layout.h"

namespace vdoc {

ScreenLayout screen_layout;

}  // namespace vdoc
