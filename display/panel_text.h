// Formatted text for the panels, drawn like draw_text.
#pragma once
#include <cstdint>

#include "display/code_text.h"

namespace vdoc {

void draw_textf(int row, int col, uint8_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));

// The table's text for code in its colour, or the fallback format with the
// code in fallback_colour.
void draw_code_text(int row, int col, const CodeText* entry, const char* fallback, uint8_t fallback_colour,
                    uint8_t code);

}  // namespace vdoc
