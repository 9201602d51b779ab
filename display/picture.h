// The screen model as a picture: the pixel surface in graphics modes, the
// shown text page drawn with the font in text mode.
#pragma once
#include "state/screen_picture.h"

namespace vdoc {

void render_screen_picture(ScreenPicture& out);

}  // namespace vdoc
