/*
 * Reads glyphs and colours back cell by cell through cell_at, and sets up the large screen for
 * tests that need no full program start.
 */
#include "support/screen_text.h"

#include "core/options.h"
#include "display/video.h"
#include "screen/layout.h"

namespace vdoc::test {

std::string text_at(int page, int row, int col, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(cell_at(page, row, col + static_cast<int>(i)).glyph);
  return s;
}

std::string text_at(int row, int col, int len) { return text_at(0, row, col, static_cast<size_t>(len)); }

bool colour_run(int row, int col, int len, uint8_t colour) {
  for (int i = 0; i < len; ++i)
    if (cell_at(0, row, col + i).colour != colour) return false;
  return true;
}

uint8_t colour_at(int row, int col) { return cell_at(0, row, col).colour; }

// The order matters: the size must be in options before the layout is computed, and
// set_display_mode takes its mode from that layout.
void start_large_screen(bool lazy) {
  options = Options{};
  options.screen_size = 'l';
  set_lazy_pixels(lazy);
  compute_layout();
  fill_blank_line();
  set_display_mode(screen_layout.graphics_mode);
}

}  // namespace vdoc::test
