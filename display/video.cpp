#include "display/video.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/drawn_block.h"
#include "display/font.h"
#include "display/pixel_journal.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"

namespace vdoc {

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

// Off-screen nobody sees the pixels until a picture is asked for: the cells
// are kept as always, but what would be painted is kept back (cells outside
// the plot area as pending glyphs, everything in it as a journal in order)
// and carried out when the pixels are read, giving the same picture.
// Entries (12 bytes each) past which the pixels are made at once: well
// below the size of the pixel surface that is not kept meanwhile.
constexpr size_t JOURNAL_LIMIT = 16384;

bool recording() { return drawing.lazy && !drawing.replaying; }

void all_cells_changed() {
  drawing.all_changed_at = drawing.cell_clock;
  block_draws_more();
}

void drop_later_fields() {
  drawing.later_count = 0;
  std::memset(drawing.later_at, 0, sizeof drawing.later_at);
  std::memset(drawing.later_from, 0, sizeof drawing.later_from);
  std::memset(drawing.later_to, 0, sizeof drawing.later_to);
  drawing.later_rows = 0;
  ++drawing.later_layout;
}

// Whether a field kept back covers any of the cells first up to, not
// including, last of page 0's row.
bool covers_later_cells(int row, int first, int last) {
  first = std::max<int>(first, drawing.later_from[row]);
  last = std::min<int>(last, drawing.later_to[row]);
  const uint8_t* at = drawing.later_at[row];
  return first < last && std::any_of(at + first, at + last, [](uint8_t i) { return i != 0; });
}

inline bool covers_later(int page, int row, int first, int last) {
  return drawing.later_count != 0 && page == 0 && row >= 0 && row < MAX_TEXT_ROWS && first < drawing.later_to[row] &&
         last > drawing.later_from[row] && covers_later_cells(row, first, last);
}

// Works out the plot area's cells and pixels from the layout with the
// surface's size (screen_allocate).
void find_plot_cells() {
  const ScreenLayout& l = screen_layout;
  const PlotCells c{std::max(l.plot_top / l.char_height - 2, 0),
                    std::min<int>((l.plot_top + l.plot_height) / l.char_height, l.text_rows - 1),
                    std::max(l.plot_left / l.char_width, 0),
                    std::min<int>((l.plot_left + l.plot_width) / l.char_width, l.text_cols - 1)};
  const PlotCells& was = drawing.plot_cells_now;
  if (c.row0 != was.row0 || c.row1 != was.row1 || c.col0 != was.col0 || c.col1 != was.col1)
    all_cells_changed();  // which cells count as outside the plot changes
  drawing.plot_cells_now = c;
  drawing.plot_box_now = {c.col0 * 8, c.row0 * 16, std::min(c.col1 * 8 + 7, l.screen_width - 1),
                          std::min(c.row1 * 16 + 15, l.screen_height - 1)};
}

PixelBox screen_box() { return {0, 0, screen.width - 1, screen.height - 1}; }

// The pixels of the plot cells, on the screen.
const PixelBox& plot_box() { return drawing.plot_box_now; }

bool in_plot_cells(int row, int col) {
  const PlotCells& c = drawing.plot_cells_now;
  return row >= c.row0 && row <= c.row1 && col >= c.col0 && col <= c.col1;
}

// Pixels x0 up to x1 of the band that holds pixel row y changed.
void mark_changed(int y, int x0, int x1) {
  const int band = y >> 4;
  if (band >= MAX_TEXT_ROWS) return;
  int16_t& from = screen.dirty_from[band];
  int16_t& to = screen.dirty_to[band];
  if (from >= to) {
    from = static_cast<int16_t>(x0);
    to = static_cast<int16_t>(x1);
  } else {
    from = static_cast<int16_t>(std::min<int>(from, x0));
    to = static_cast<int16_t>(std::max<int>(to, x1));
  }
}

}  // namespace

void mark_all_pixels_changed() {
  for (int y = 0; y < screen.height; y += 16) mark_changed(y, 0, screen.width);
}


void screen_allocate() {
  find_plot_cells();
  if (screen.width == screen_layout.screen_width && screen.height == screen_layout.screen_height &&
      (drawing.lazy || !screen.pixels.empty()))
    return;
  settle_cells();
  all_cells_changed();
  screen.width = screen_layout.screen_width;
  screen.height = screen_layout.screen_height;
  // Off-screen the surface is made when the first picture is asked for.
  if (drawing.lazy)
    screen.pixels.clear();
  else
    screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0);
  journal_clear(drawing.journal);
  drawing.newest = 0;
  drawing.stale = false;
  for (auto& row : screen.painted)
    for (bool& p : row) p = false;
  mark_all_pixels_changed();
  ++screen.changes;
}

void set_display_mode(int mode) {
  screen_allocate();
  all_cells_changed();
  screen.mode = mode;
  // Setting a mode clears display memory and homes the cursors.
  std::fill(screen.pixels.begin(), screen.pixels.end(), 0);
  journal_clear(drawing.journal);
  drawing.newest = 0;
  for (auto& row : drawing.pending)
    for (bool& p : row) p = false;
  drop_later_fields();  // what they would have drawn is cleared too
  drawing.stale = false;
  for (auto& page : screen.cells)
    for (auto& row : page)
      for (Cell& c : row) c = Cell{};
  // A blank cell's glyph has no pixels, and every pixel is now 0.
  for (auto& row : screen.painted)
    for (bool& p : row) p = true;
  for (int page = 0; page < 2; ++page) screen.cursor_row[page] = screen.cursor_col[page] = 0;
  mark_all_pixels_changed();
  ++screen.changes;
}

void set_display_page(uint8_t page) {
  screen.display_page = page;
  ++screen.changes;
}

void set_write_page(uint8_t page) {
  screen.write_page = page;
  block_draws_more();
}

void set_cursor(int row, int col) {
  block_moves_cursor();
  screen.cursor_row[screen.write_page & 1] = row;
  screen.cursor_col[screen.write_page & 1] = col;
}

namespace {

CellTarget cell_target() {
  const int page = screen.write_page & 1;
  const bool graphics = run_switches.text_mode == 0;
  return {page, graphics ? screen_layout.text_rows : TEXT_MODE_ROWS, graphics ? screen_layout.text_cols : TEXT_MODE_COLS,
          graphics && page == 0 && (drawing.lazy || !screen.pixels.empty())};
}

// The panels redraw the same texts every second: a cell that already shows
// the glyph in the colour (and, on graphics page 0, no dot since) is left.
bool cell_unchanged(const CellTarget& t, int row, int col, uint8_t ch, uint8_t colour) {
  const Cell& cell = screen.cells[t.page][row][col];
  if (cell.glyph != ch || cell.colour != colour) return false;
  // Kept back, the plot area's dots are not known: its cells are stored
  // again, which paints nothing new where no dot lies.
  if (t.paints && recording()) return !in_plot_cells(row, col);
  return !t.paints || screen.painted[row][col];
}

// Paints the whole cell: glyph pixels in the colour, the rest black.
void paint_glyph(int row, int col, uint8_t ch, uint8_t colour) {
  screen.painted[row][col] = true;
  const int x0 = col * 8;
  const int y0 = row * 16;
  if (x0 >= screen.width || y0 >= screen.height) return;
  // A glyph row of 8 pixels is one 64-bit store: its bit mask widened to
  // bytes, ANDed with the colour in every byte.
  const uint64_t colour8 = 0x0101010101010101ull * colour;
  const int rows = std::min(16, screen.height - y0);
  mark_changed(y0, x0, std::min(x0 + 8, screen.width));
  uint8_t* p = &screen.pixels[static_cast<size_t>(y0) * screen.width + x0];
  const size_t width = static_cast<size_t>(std::min(8, screen.width - x0));
  for (int dy = 0; dy < rows; ++dy, p += screen.width) {
    const uint64_t row8 = glyph_row_mask[font_8x16[ch][dy]] & colour8;
    std::memcpy(p, &row8, width);
  }
}

void keep(const PixelOp& op) {
  block_draws_more();
  if (!journal_extend_cells(drawing.journal, op)) {
    drawing.journal.reserve(JOURNAL_LIMIT);
    drawing.journal.push_back(op);
  }
  drawing.newest = ++drawing.kept_count;
  drawing.stale = true;
  ++screen.changes;
  if (drawing.journal.size() >= JOURNAL_LIMIT) make_pixels();
}

// Stores a cell that is on the page and changes.
void store_cell(const CellTarget& t, int row, int col, uint8_t ch, uint8_t colour) {
  screen.cells[t.page][row][col] = Cell{ch, colour};
  drawing.row_changed_at[t.page][row] = drawing.cell_clock;
  const bool in_plot = in_plot_cells(row, col);
  if (!in_plot) drawing.outside_plot_changed_at[t.page] = drawing.cell_clock;
  if (t.paints) {
    if (recording()) {
      screen.painted[row][col] = true;
      drawing.pending[row][col] = true;
      drawing.stale = true;
      // In the plot area the order against the dots counts.
      if (in_plot)
        keep({PixelOp::CELL, colour, ch, static_cast<int16_t>(row), static_cast<int16_t>(col), 1, 0});
    } else {
      paint_glyph(row, col, ch, colour);
    }
  }
  ++screen.changes;
}

// Whether the n cells from col of row already show text in colour (and, on
// graphics page 0, have no dot since): the usual case of a panel redrawn
// unchanged, compared four cells at a time.
bool run_unchanged(const CellTarget& t, int row, int col, const uint8_t* text, int n, uint8_t colour) {
  static_assert(sizeof(Cell) == 2);
  const Cell* cells = &screen.cells[t.page][row][col];
  int i = 0;
#if defined(__SSE2__)
  // Sixteen cells at a time: the glyph bytes interleaved with the colour.
  const __m128i colours16 = _mm_set1_epi8(static_cast<char>(colour));
  for (; i + 16 <= n; i += 16) {
    const __m128i glyphs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i low = _mm_cmpeq_epi8(_mm_unpacklo_epi8(glyphs, colours16),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i)));
    const __m128i high = _mm_cmpeq_epi8(_mm_unpackhi_epi8(glyphs, colours16),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i + 8)));
    if (_mm_movemask_epi8(_mm_and_si128(low, high)) != 0xFFFF) return false;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Four glyph bytes spread to every other byte, the colour in between:
    // the memory image of four cells.
    const uint64_t colours = 0x0100010001000100ull * colour;
    for (; i + 4 <= n; i += 4) {
      uint32_t four;
      std::memcpy(&four, text + i, 4);
      uint64_t want = four;
      want = (want | want << 16) & 0x0000FFFF0000FFFFull;
      want = (want | want << 8) & 0x00FF00FF00FF00FFull;
      uint64_t have;
      std::memcpy(&have, cells + i, 8);
      if ((want | colours) != have) return false;
    }
  }
  for (; i < n; ++i)
    if (cells[i].glyph != text[i] || cells[i].colour != colour) return false;
  static_assert(sizeof(bool) == 1);
  return !t.paints || std::memchr(&screen.painted[row][col], 0, static_cast<size_t>(n)) == nullptr;
}

void put_cell(const CellTarget& t, int row, int col, uint8_t ch, uint8_t colour) {
  if (covers_later(t.page, row, col, col + 1)) settle_cells();
  if (row < 0 || col < 0 || row >= t.rows || col >= t.cols || cell_unchanged(t, row, col, ch, colour)) return;
  store_cell(t, row, col, ch, colour);
}

}  // namespace

void write_cell(uint8_t ch, uint8_t colour) {
  block_draws_more();  // where it writes is not the block's to know
  const int page = screen.write_page & 1;
  put_cell(cell_target(), screen.cursor_row[page], screen.cursor_col[page], ch, colour);
}

namespace {

// The n bytes of text to the cells from col of row, those on the page.
void draw_run(const CellTarget& t, int row, int col, uint8_t colour, const char* text, size_t n) {
  if (row < 0 || row >= t.rows) return;
  const int first = std::max(col, 0);
  const int last = static_cast<int>(std::min<long>(col + static_cast<long>(n), t.cols));  // one past
  if (covers_later(t.page, row, first, last)) settle_cells();
  block_covers(row, first, last - 1);
  const auto* run = reinterpret_cast<const uint8_t*>(text) + (first - col);
  if (first < last && run_unchanged(t, row, first, run, last - first, colour)) return;
  for (int c = first; c < last; ++c) {
    const uint8_t ch = static_cast<uint8_t>(text[c - col]);
    if (!cell_unchanged(t, row, c, ch, colour)) store_cell(t, row, c, ch, colour);
  }
}

// What text writes from values, cut or padded with blanks to width
// (1 up to FIELD_TEXT_SIZE - 1) characters.
void format_field(FieldText text, const FieldValues& values, int width, char* field) {
  char out[FIELD_TEXT_SIZE];
  out[0] = 0;
  text(values, out);
  out[FIELD_TEXT_SIZE - 1] = 0;
  ++drawing.fields_formatted;
  const size_t n = strnlen(out, static_cast<size_t>(width));
  std::memcpy(field, out, n);
  std::memset(field + n, ' ', static_cast<size_t>(width) - n);
  field[width] = 0;
}

bool in_plot_row(int row, int col0, int col1) {
  const PlotCells& c = drawing.plot_cells_now;
  return row >= c.row0 && row <= c.row1 && col0 <= c.col1 && col1 >= c.col0;
}

}  // namespace


// Each byte goes to the next cell of the row, as set_cursor and write_cell
// one by one would put it; the cursor is left on the last cell written.
void draw_text(int row, int col, uint8_t colour, const char* text) {
  if (!*text) return;
  const size_t n = std::strlen(text);
  draw_run(cell_target(), row, col, colour, text, n);
  set_cursor(row, col + static_cast<int>(n) - 1);
}

void draw_field_later(int row, int col, int width, uint8_t colour, FieldText text, const FieldValues& values) {
  block_draws_more();
  if (width <= 0) return;
  width = std::min(width, FIELD_TEXT_SIZE - 1);
  const CellTarget t = cell_target();
  // Kept back only where the cells it covers are all on the page and
  // nothing but the cells' glyphs (no plot dots) depends on the order.
  if (!(recording() && t.paints && row >= 0 && row < t.rows && col >= 0 && col + width <= t.cols &&
        !in_plot_row(row, col, col + width - 1))) {
    char field[FIELD_TEXT_SIZE];
    format_field(text, values, width, field);
    draw_text(row, col, colour, field);
    return;
  }
  const int at = drawing.later_at[row][col];
  LaterField* f = at ? &drawing.later[at - 1] : nullptr;
  if (!f || f->col != col || f->width != width || !(f->target == t)) {
    if (covers_later(t.page, row, col, col + width) || drawing.later_count == LATER_FIELDS) settle_cells();
    f = &drawing.later[drawing.later_count++];
    f->row = static_cast<int16_t>(row);
    f->col = static_cast<int16_t>(col);
    f->width = static_cast<int16_t>(width);
    f->target = t;
    std::memset(&drawing.later_at[row][col], drawing.later_count, static_cast<size_t>(width));
    int16_t& from = drawing.later_from[row];
    int16_t& to = drawing.later_to[row];
    from = static_cast<int16_t>(from < to ? std::min(static_cast<int>(from), col) : col);
    to = static_cast<int16_t>(std::max(static_cast<int>(to), col + width));
    drawing.later_rows |= uint64_t{1} << row;
    ++drawing.later_layout;
  }
  f->colour = colour;
  f->text = text;
  f->values = values;
  set_cursor(row, col + width - 1);
  drawing.stale = true;
  ++screen.changes;
}

void draw_field_if(bool fits, int row, int col, int width, uint8_t colour, FieldText text, const FieldValues& values) {
  block_draws_more();
  if (fits) {
    draw_field_later(row, col, width, colour, text, values);
    return;
  }
  char out[FIELD_TEXT_SIZE];
  out[0] = 0;
  text(values, out);
  out[FIELD_TEXT_SIZE - 1] = 0;
  draw_text(row, col, colour, out);
}

void settle_cells() {
  const int n = drawing.later_count;
  if (n == 0) return;
  drop_later_fields();
  for (int i = 0; i < n; ++i) {
    const LaterField& f = drawing.later[i];
    char field[FIELD_TEXT_SIZE];
    format_field(f.text, f.values, f.width, field);
    draw_run(f.target, f.row, f.col, f.colour, field, static_cast<size_t>(f.width));
  }
}

void write_dot(int x, int y, uint8_t colour) {
  block_draws_more();
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return;
  if (recording()) {
    if (plot_box().holds({x, y, x, y})) {
      keep({PixelOp::DOT, colour, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0});
      return;
    }
    make_pixels();  // elsewhere: drawn now, after all that came before
  }
  screen.pixels[static_cast<size_t>(y) * screen.width + x] = colour;
  mark_changed(y, x, x + 1);
  // Every layout's cells are 8 x 16 pixels.
  const int row = y >> 4, col = x >> 3;
  if (row < MAX_TEXT_ROWS && col < MAX_TEXT_COLS) {
    screen.painted[row][col] = false;
    drawing.row_changed_at[0][row] = drawing.cell_clock;
    if (!in_plot_cells(row, col)) drawing.outside_plot_changed_at[0] = drawing.cell_clock;
  }
  ++screen.changes;
}

// Bresenham's line in 16-bit arithmetic. The end points are taken as 16-bit
// values too, so every run ends: x (or y) steps by one, modulo 2^16, until it
// meets the end point, whatever the caller passed.
void draw_line(int x0, int y0, int x1, int y1, uint8_t colour) {
  const int16_t xe = static_cast<int16_t>(x1), ye = static_cast<int16_t>(y1);
  int16_t x = static_cast<int16_t>(x0), y = static_cast<int16_t>(y0);
  if (recording()) {
    // Without 16-bit wrap-round the line stays in the box of its ends.
    constexpr int NEAR = 16383;
    const bool near = std::abs(x0) <= NEAR && std::abs(x1) <= NEAR && std::abs(y0) <= NEAR && std::abs(y1) <= NEAR;
    const PixelBox ends{std::max(std::min(x0, x1), 0), std::max(std::min(y0, y1), 0),
                        std::min(std::max(x0, x1), screen.width - 1), std::min(std::max(y0, y1), screen.height - 1)};
    if (near && (ends.x0 > ends.x1 || ends.y0 > ends.y1)) return;  // wholly off the screen
    if (near && plot_box().holds(ends)) {
      keep({PixelOp::LINE, colour, 0, x, y, xe, ye});
      return;
    }
    make_pixels();
  }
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
  // Every cell of the plot area is stored again below, covering whatever
  // was kept back there.
  if (recording() && run_switches.text_mode == 0 && screen.write_page == 0) {
    journal_drop_inside(drawing.journal, plot_box(), screen_box());
    drawing.newest = 0;
  }
  // One run of blanks per row: the same cells, in the same order, as
  // blanking them one by one.
  char blanks[MAX_TEXT_COLS + 2];
  const int n = std::clamp(col1 - col0 + 1, 0, MAX_TEXT_COLS + 1);
  std::memset(blanks, ' ', static_cast<size_t>(n));
  blanks[n] = 0;
  for (int row = row0; row <= row1; ++row) draw_text(row, col0, GREY, blanks);
}

void clear_screen_text() {
  for (int row = 0; row < screen_layout.text_rows; ++row) draw_text(row, 0, GREY, blank_line);
}

bool cells_changed_since(uint64_t at, int page, int row0, int row1) {
  if (drawing.all_changed_at > at) return true;
  if (drawing.outside_plot_changed_at[page & 1] <= at) return false;
  for (int row = std::max(row0, 0); row <= row1 && row < MAX_TEXT_ROWS; ++row)
    if (drawing.row_changed_at[page & 1][row] > at) return true;
  return false;
}

uint64_t cell_clock_tick() { return drawing.cell_clock++; }

uint64_t write_target_code() {
  const CellTarget t = cell_target();
  return static_cast<uint64_t>(t.page) | static_cast<uint64_t>(t.paints) << 1 | static_cast<uint64_t>(t.rows) << 8 |
         static_cast<uint64_t>(t.cols) << 24 | static_cast<uint64_t>(recording()) << 40;
}

bool cells_outside_plot(int row0, int row1, int col0, int col1) {
  const PlotCells& c = drawing.plot_cells_now;
  return row0 > c.row1 || row1 < c.row0 || col0 > c.col1 || col1 < c.col0;
}

uint64_t kept_fields_layout() { return drawing.later_layout; }

bool cells_free_of_fields(int row0, int row1, int col0, int col1) {
  if ((screen.write_page & 1) != 0) return true;  // fields are kept on page 0 only
  row0 = std::max(row0, 0);
  row1 = std::min(row1, MAX_TEXT_ROWS - 1);
  if (row0 > row1) return true;
  // Only the rows that hold a field are looked at.
  const uint64_t rows = ((uint64_t{1} << (row1 + 1)) - 1) & ~((uint64_t{1} << row0) - 1);
  for (uint64_t with_fields = rows & drawing.later_rows; with_fields; with_fields &= with_fields - 1)
    if (covers_later(0, std::countr_zero(with_fields), col0, col1 + 1)) return false;
  return true;
}

const Cell& cell_at(int page, int row, int col) {
  static const Cell outside{};
  settle_cells();
  if (page < 0 || page > 1 || row < 0 || col < 0 || row >= MAX_TEXT_ROWS || col >= MAX_TEXT_COLS) return outside;
  return screen.cells[page][row][col];
}

uint8_t pixel_at(int x, int y) {
  make_pixels();
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return 0;
  return screen.pixels[static_cast<size_t>(y) * screen.width + x];
}

}  // namespace vdoc

namespace vdoc {

void make_pixels() {
  settle_cells();
  if (!drawing.lazy || drawing.replaying || (!drawing.stale && !screen.pixels.empty())) return;
  if (screen.pixels.empty()) {
    screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0);
    mark_all_pixels_changed();
  }
  drawing.replaying = true;
  // Glyphs first, as the cells hold them now; then all that was drawn in
  // the plot area, in order, which includes its cells' glyphs as they were.
  for (int row = 0; row < MAX_TEXT_ROWS; ++row)
    for (int col = 0; col < MAX_TEXT_COLS; ++col)
      if (drawing.pending[row][col]) {
        drawing.pending[row][col] = false;
        paint_glyph(row, col, screen.cells[0][row][col].glyph, screen.cells[0][row][col].colour);
      }
  for (const PixelOp& op : drawing.journal) {
    switch (op.kind) {
      case PixelOp::CELL:
        for (int col = op.b; col < op.b + op.c; ++col) paint_glyph(op.a, col, static_cast<uint8_t>(op.what), op.colour);
        break;
      case PixelOp::DOT: write_dot(op.a, op.b, op.colour); break;
      case PixelOp::LINE: draw_line(op.a, op.b, op.c, op.d, op.colour); break;
      case PixelOp::FIXED: drawing.fixed_drawings[op.what](); break;
      case PixelOp::CALL: drawing.called_drawings[op.colour](op.what); break;
    }
  }
  journal_clear(drawing.journal);
  drawing.newest = 0;
  drawing.stale = false;
  drawing.replaying = false;
}

void set_lazy_pixels(bool on) {
  if (on == drawing.lazy) return;
  make_pixels();  // what was kept back, before the pixels are drawn at once again
  drawing.lazy = on;
}

bool lazy_pixels() { return drawing.lazy; }

void set_pixels_unseen(bool on) { drawing.pixels_unseen = on; }

bool pixels_unseen() { return drawing.pixels_unseen && drawing.lazy; }

const std::vector<uint8_t>& screen_pixels() {
  make_pixels();
  return screen.pixels;
}

void draw_fixed(void (*draw)(), int x0, int y0, int x1, int y1) {
  block_draws_more();
  if (recording()) {
    const PixelBox on{std::max(x0, 0), std::max(y0, 0), std::min(x1, screen.width - 1), std::min(y1, screen.height - 1)};
    int n = 0;
    while (n < 4 && drawing.fixed_drawings[n] && drawing.fixed_drawings[n] != draw) ++n;
    if (n < 4 && plot_box().holds(on)) {
      drawing.fixed_drawings[n] = draw;
      keep({PixelOp::FIXED, 0, static_cast<uint8_t>(n), static_cast<int16_t>(on.x0), static_cast<int16_t>(on.y0),
            static_cast<int16_t>(on.x1), static_cast<int16_t>(on.y1)});
      return;
    }
    make_pixels();
  }
  draw();
}

uint64_t draw_kept(void (*draw)(int), int arg, int x0, int y0, int x1, int y1) {
  block_draws_more();
  if (recording()) {
    const PixelBox on{std::max(x0, 0), std::max(y0, 0), std::min(x1, screen.width - 1), std::min(y1, screen.height - 1)};
    int n = 0;
    while (n < 4 && drawing.called_drawings[n] && drawing.called_drawings[n] != draw) ++n;
    if (n < 4 && arg >= 0 && arg <= UINT16_MAX && plot_box().holds(on)) {
      drawing.called_drawings[n] = draw;
      keep({PixelOp::CALL, static_cast<uint8_t>(n), static_cast<uint16_t>(arg), static_cast<int16_t>(on.x0),
            static_cast<int16_t>(on.y0), static_cast<int16_t>(on.x1), static_cast<int16_t>(on.y1)});
      return drawing.newest;  // 0 when the journal was full and carried out at once
    }
    make_pixels();
  }
  draw(arg);
  return 0;
}

bool newest_kept(uint64_t kept) { return recording() && kept != 0 && kept == drawing.newest; }

void kept_grew() {
  drawing.stale = true;
  ++screen.changes;
}

bool kept_back_calls(void (*draw)(int)) {
  int n = 0;
  while (n < 4 && drawing.called_drawings[n] != draw) ++n;
  if (n == 4) return false;
  for (const PixelOp& op : drawing.journal)
    if (op.kind == PixelOp::CALL && op.colour == n) return true;
  return false;
}

}  // namespace vdoc
