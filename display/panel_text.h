// Formatted text for the panels, drawn like draw_text.
#pragma once
#include <cstdint>
#include <string>

#include "display/code_text.h"

namespace vdoc {

void draw_textf(int row, int col, uint8_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));

// v as "%width.precisionf" when that fits in width characters. A value
// too large for it shows as the end of the range that fits, one decimal
// shorter, after the marker '>' (or '<' below): ">9999.99999" for width
// 11 and precision 6. The field never grows into its neighbours.
std::string fitted_number(double v, int width, int precision);

// Draws text cut or padded with blanks to exactly width characters, so
// that it covers whatever a longer text left there.
void draw_field(int row, int col, int width, uint8_t colour, const char* text);

// The panel's text for code in its colour, or the table's fallback format
// with the code in the fallback colour.
void draw_code_text(int row, int col, const CodeTable& table, uint8_t code);

}  // namespace vdoc
