#include "display/panel_text.h"

#include <cstdarg>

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

void draw_code_text(int row, int col, const CodeText* entry, const char* fallback, uint8_t fallback_colour,
                    uint8_t code) {
  if (entry)
    draw_text(row, col, entry->colour, entry->text);
  else
    draw_textf(row, col, fallback_colour, fallback, static_cast<unsigned>(code));
}

}  // namespace vdoc
