/*
 * Builds short texts in fixed local buffers and hands them to draw_text, except that fitted_number
 * returns its text and a code found in its table is drawn straight from the entry.
 */
#include "display/panel_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "display/format_text.h"
#include "display/video.h"

namespace vdoc {

void draw_textf(int row, int col, uint8_t colour, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  format_text(text, sizeof text, format, args);
  va_end(args);
  draw_text(row, col, colour, text);
}

std::string fitted_number(double v, int width, int precision) {
  char text[64];
  const int n = format_textf(text, sizeof text, "%*.*f", width, precision, v);
  if (n >= 0 && n <= width) return text;
  const bool below = v < 0;
  const int decimals = precision > 0 ? precision - 1 : 0;
  // Room for nines after the marker, a minus sign and the decimals with their point: -123456 at
  // width 11 and precision 6 leaves 11 - 1 - 1 - 6 = 3, giving <-999.99999.
  const int whole = width - 1 - (below ? 1 : 0) - (decimals > 0 ? decimals + 1 : 0);
  // No room for even one nine: width 3 with precision 6 shows >>>.
  if (whole < 1) return std::string(width, below ? '<' : '>');
  std::string bound(1, below ? '<' : '>');
  if (below) bound += '-';
  bound += std::string(whole, '9');
  if (decimals > 0) bound += '.' + std::string(decimals, '9');
  return bound;
}

void draw_field(int row, int col, int width, uint8_t colour, const char* text) {
  char field[256];
  const std::size_t w = std::min<std::size_t>(width > 0 ? width : 0, sizeof field - 1);
  // Looking at no more than w bytes lets text lack a NUL when it fills the field.
  const void* nul = std::memchr(text, 0, w);
  const std::size_t n = nul ? static_cast<const char*>(nul) - text : w;
  std::memcpy(field, text, n);
  std::memset(field + n, ' ', w - n);
  field[w] = 0;
  draw_text(row, col, colour, field);
}

void draw_code_text(int row, int col, const CodeTable& table, uint8_t code) {
  if (const CodeText* entry = find_code(table, code))
    draw_text(row, col, entry->colour, entry->panel);
  else
    draw_textf(row, col, table.other_colour, table.panel_other, static_cast<unsigned>(code));
}

}  // namespace vdoc
