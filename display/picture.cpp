/*
 * Copies the pixel surface, or draws the shown page's cells glyph by glyph in text mode or when
 * there is no surface.
 */
#include "display/picture.h"

#include "display/font.h"
#include "display/video.h"

namespace vdoc {

void render_screen_picture(ScreenPicture& out) {
  // Off-screen the surface is painted only when read: screen_pixels()
  // brings it up to date first.
  if (screen.mode != TEXT_VIDEO_MODE && !screen_pixels().empty()) {
    out.width = screen.width;
    out.height = screen.height;
    out.pixels = screen.pixels;
    return;
  }
  // Fields kept back reach screen.cells only when settled, and the loop below reads the cells
  // directly.
  settle_cells();
  const int page = screen.display_page & 1;
  out.width = TEXT_MODE_COLS * 8;
  out.height = TEXT_MODE_ROWS * 16;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int row = 0; row < TEXT_MODE_ROWS; ++row) {
    for (int col = 0; col < TEXT_MODE_COLS; ++col) {
      const Cell& cell = screen.cells[page][row][col];
      for (int dy = 0; dy < 16; ++dy) {
        const uint8_t bits = font_8x16[cell.glyph][dy];
        // Cell row 1, column 2 starts at pixel row 16, column 16; unlit pixels keep the 0 assigned
        // above.
        uint8_t* p = &out.pixels[static_cast<size_t>(row * 16 + dy) * out.width + col * 8];
        for (int dx = 0; dx < 8; ++dx)
          if (bits & (0x80 >> dx)) p[dx] = cell.colour;
      }
    }
  }
}

}  // namespace vdoc
