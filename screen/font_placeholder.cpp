// Placeholder: blank glyphs until the font is converted from the system's
// console font at build time.
#include "screen/font.h"

namespace vdoc {

const uint8_t font_8x16[256][16] = {};

}  // namespace vdoc
