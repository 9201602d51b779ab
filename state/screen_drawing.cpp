#include "state/screen_drawing.h"

namespace vdoc {

ScreenDrawing drawing;

}  // namespace vdoc
