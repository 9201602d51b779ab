// 8 x 16 code page 437 glyphs: 16 rows per character, bit 7 the leftmost pixel.
#pragma once
#include <cstdint>

namespace vdoc {

extern const uint8_t font_8x16[256][16];

}  // namespace vdoc
