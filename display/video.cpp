#include "display/video.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "display/font.h"
#include "state/options.h"
#include "state/screen_layout.h"

namespace vdoc {

ScreenModel screen;

namespace {

// For each 8-pixel glyph row (bit 7 leftmost), a byte of 0xFF per lit
// pixel, laid out as the 8 pixels are in memory.
constexpr std::array<uint64_t, 256> make_glyph_row_masks() {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<uint8_t, 8> pixels{};
    for (int dx = 0; dx < 8; ++dx) pixels[dx] = (bits & (0x80 >> dx)) ? 0xFF : 0;
    masks[bits] = std::bit_cast<uint64_t>(pixels);
  }
  return masks;
}
constexpr std::array<uint64_t, 256> glyph_row_mask = make_glyph_row_masks();

}  // namespace
uint8_t display_page = 0;
uint8_t write_page = 0;

void reset_screen_model() {
  screen = ScreenModel{};
  display_page = 0;
  write_page = 0;
}

void screen_allocate() {
  if (screen.width == screen_layout.screen_width && screen.height == screen_layout.screen_height &&
      !screen.pixels.empty())
    return;
  screen.width = screen_layout.screen_width;
  screen.height = screen_layout.screen_height;
  screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0);
  for (auto& row : screen.painted)
    for (bool& p : row) p = false;
  ++screen.changes;
}

void set_display_mode(int mode) {
  screen_allocate();
  screen.mode = mode;
  // Setting a mode clears display memory and homes the cursors.
  std::fill(screen.pixels.begin(), screen.pixels.end(), 0);
  for (auto& page : screen.cells)
    for (auto& row : page)
      for (Cell& c : row) c = Cell{};
  // A blank cell's glyph has no pixels, and every pixel is now 0.
  for (auto& row : screen.painted)
    for (bool& p : row) p = true;
  for (int page = 0; page < 2; ++page) screen.cursor_row[page] = screen.cursor_col[page] = 0;
  ++screen.changes;
}

void set_display_page(uint8_t page) {
  display_page = page;
  ++screen.changes;
}

void set_write_page(uint8_t page) { write_page = page; }

void set_cursor(int row, int col) {
  screen.cursor_row[write_page & 1] = row;
  screen.cursor_col[write_page & 1] = col;
}

namespace {

// Where cells may be written on the write page, fixed for one text.
struct CellTarget {
  int page, rows, cols;
  bool paints;  // graphics page 0: the cell's pixels are painted too
};

CellTarget cell_target() {
  const int page = write_page & 1;
  const bool graphics = options.text_mode == 0;
  return {page, graphics ? screen_layout.text_rows : TEXT_MODE_ROWS, graphics ? screen_layout.text_cols : TEXT_MODE_COLS,
          graphics && page == 0 && !screen.pixels.empty()};
}

// The panels redraw the same texts every second: a cell that already shows
// the glyph in the colour (and, on graphics page 0, no dot since) is left.
bool cell_unchanged(const CellTarget& t, int row, int col, uint8_t ch, uint8_t colour) {
  const Cell& cell = screen.cells[t.page][row][col];
  return cell.glyph == ch && cell.colour == colour && (!t.paints || screen.painted[row][col]);
}

// Stores a cell that is on the page and changes.
void store_cell(const CellTarget& t, int row, int col, uint8_t ch, uint8_t colour) {
  screen.cells[t.page][row][col] = Cell{ch, colour};
  if (t.paints) {
    screen.painted[row][col] = true;
    // The whole cell is painted: glyph pixels in the colour, the rest black.
    // A glyph row of 8 pixels is one 64-bit store: its bit mask widened to
    // bytes, ANDed with the colour in every byte.
    const int x0 = col * 8;
    const int y0 = row * 16;
    const uint64_t colour8 = 0x0101010101010101ull * colour;
    const int rows = std::min(16, screen.height - y0);
    uint8_t* p = &screen.pixels[static_cast<size_t>(y0) * screen.width + x0];
    if (x0 + 8 <= screen.width) {
      for (int dy = 0; dy < rows; ++dy, p += screen.width) {
        const uint64_t row8 = glyph_row_mask[font_8x16[ch][dy]] & colour8;
        std::memcpy(p, &row8, 8);
      }
    } else {
      for (int dy = 0; dy < rows; ++dy, p += screen.width) {
        const uint64_t row8 = glyph_row_mask[font_8x16[ch][dy]] & colour8;
        std::memcpy(p, &row8, static_cast<size_t>(screen.width - x0));
      }
    }
  }
  ++screen.changes;
}

void put_cell(const CellTarget& t, int row, int col, uint8_t ch, uint8_t colour) {
  if (row < 0 || col < 0 || row >= t.rows || col >= t.cols || cell_unchanged(t, row, col, ch, colour)) return;
  store_cell(t, row, col, ch, colour);
}

}  // namespace

void write_cell(uint8_t ch, uint8_t colour) {
  const int page = write_page & 1;
  put_cell(cell_target(), screen.cursor_row[page], screen.cursor_col[page], ch, colour);
}

// Each byte goes to the next cell of the row, as set_cursor and write_cell
// one by one would put it; the cursor is left on the last cell written.
void draw_text(int row, int col, uint8_t colour, const char* text) {
  if (!*text) return;
  const CellTarget t = cell_target();
  const size_t n = std::strlen(text);
  if (row >= 0 && row < t.rows) {
    const int first = std::max(col, 0);
    const int last = static_cast<int>(std::min<long>(col + static_cast<long>(n), t.cols));  // one past
    for (int c = first; c < last; ++c) {
      const uint8_t ch = static_cast<uint8_t>(text[c - col]);
      if (!cell_unchanged(t, row, c, ch, colour)) store_cell(t, row, c, ch, colour);
    }
  }
  set_cursor(row, col + static_cast<int>(n) - 1);
}

void write_dot(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return;
  screen.pixels[static_cast<size_t>(y) * screen.width + x] = colour;
  // Every layout's cells are 8 x 16 pixels.
  const int row = y >> 4, col = x >> 3;
  if (row < MAX_TEXT_ROWS && col < MAX_TEXT_COLS) screen.painted[row][col] = false;
  ++screen.changes;
}

// Bresenham's line in 16-bit arithmetic. The end points are taken as 16-bit
// values too, so every run ends: x (or y) steps by one, modulo 2^16, until it
// meets the end point, whatever the caller passed.
void draw_line(int x0, int y0, int x1, int y1, uint8_t colour) {
  const int16_t xe = static_cast<int16_t>(x1), ye = static_cast<int16_t>(y1);
  int16_t x = static_cast<int16_t>(x0), y = static_cast<int16_t>(y0);
  int16_t dx = static_cast<int16_t>(xe - x), sx = 1;
  if (dx < 0) { sx = -1; dx = static_cast<int16_t>(-dx); }
  int16_t dy = static_cast<int16_t>(ye - y), sy = 1;
  if (dy < 0) { sy = -1; dy = static_cast<int16_t>(-dy); }
  if (dx > dy) {
    int16_t err = static_cast<int16_t>(2 * dy - dx);
    for (;;) {
      write_dot(x, y, colour);
      if (x == xe) break;
      if (err >= 0) { err = static_cast<int16_t>(err - 2 * dx); y = static_cast<int16_t>(y + sy); }
      err = static_cast<int16_t>(err + 2 * dy);
      x = static_cast<int16_t>(x + sx);
    }
  } else {
    int16_t err = static_cast<int16_t>(2 * dx - dy);
    for (;;) {
      write_dot(x, y, colour);
      if (y == ye) break;
      if (err >= 0) { err = static_cast<int16_t>(err - 2 * dy); x = static_cast<int16_t>(x + sx); }
      err = static_cast<int16_t>(err + 2 * dx);
      y = static_cast<int16_t>(y + sy);
    }
  }
}

void clear_plot_text() {
  const ScreenLayout& l = screen_layout;
  const int row0 = l.plot_top / l.char_height - 2;
  const int row1 = (l.plot_top + l.plot_height) / l.char_height;
  const int col0 = l.plot_left / l.char_width;
  const int col1 = (l.plot_left + l.plot_width) / l.char_width;
  for (int row = row0; row <= row1; ++row)
    for (int col = col0; col <= col1; ++col) draw_text(row, col, GREY, " ");
}

void clear_screen_text() {
  for (int row = 0; row < screen_layout.text_rows; ++row) draw_text(row, 0, GREY, blank_line);
}

const Cell& cell_at(int page, int row, int col) {
  static const Cell outside{};
  if (page < 0 || page > 1 || row < 0 || col < 0 || row >= MAX_TEXT_ROWS || col >= MAX_TEXT_COLS) return outside;
  return screen.cells[page][row][col];
}

uint8_t pixel_at(int x, int y) {
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return 0;
  return screen.pixels[static_cast<size_t>(y) * screen.width + x];
}

}  // namespace vdoc
