// 8 x 16 code page 437 glyphs: 16 rows per character, bit 7 the leftmost
// pixel. Converted at build time from a console font of the system.
#pragma once
#include <cstdint>

namespace vdoc {

extern const uint8_t font_8x16[256][16];
// The font file the glyphs were converted from.
extern const char font_source_path[];

}  // namespace vdoc
