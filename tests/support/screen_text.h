// Reading text back from the screen model's cells.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "display/colour.h"

namespace vdoc::test {

// The glyphs of len cells of page 0 from (row, col).
std::string text_at(int row, int col, int len);
// The glyphs of n cells of a page from (row, col).
std::string text_at(int page, int row, int col, size_t n);
// True when each of the len cells of page 0 from (row, col) has the colour.
bool colour_run(int row, int col, int len, uint8_t colour);
uint8_t colour_at(int row, int col);

// Default options with the large screen, its layout and graphics mode set,
// its pixels painted at once or kept back (lazy).
void start_large_screen(bool lazy);

}  // namespace vdoc::test
