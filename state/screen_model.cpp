#include "state/screen_model.h"

namespace vdoc {

ScreenModel screen;

}  // namespace vdoc
