// The screen model every presenter shows: an 8-bit palette pixel surface of
// the layout's size and, per text page, a grid of character cells; and the
// drawing operations on it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/colour.h"

namespace vdoc {

constexpr int MAX_TEXT_COLS = 160;
constexpr int MAX_TEXT_ROWS = 60;
constexpr int TEXT_MODE_COLS = 80;
constexpr int TEXT_MODE_ROWS = 25;
constexpr int TEXT_VIDEO_MODE = 2;

struct Cell {
  uint8_t glyph = ' ';
  uint8_t colour = GREY;
};

struct ScreenModel {
  int width = 0, height = 0;       // pixel surface size
  std::vector<uint8_t> pixels;     // width * height palette indexes, row by row
  Cell cells[2][MAX_TEXT_ROWS][MAX_TEXT_COLS];
  int mode = TEXT_VIDEO_MODE;      // video mode last set: 2 text, 256 and up graphics
  int cursor_row[2] = {0, 0}, cursor_col[2] = {0, 0};
  uint32_t changes = 0;            // bumped on every change; presenters compare it
  // Page 0 cells whose pixels show exactly their glyph (no dot drawn over
  // them since): writing the same glyph and colour there again changes nothing.
  bool painted[MAX_TEXT_ROWS][MAX_TEXT_COLS] = {};
  // The pixels changed since a presenter last took them: per band of 16
  // pixel rows (one row of cells), the columns from dirty_from up to, not
  // including, dirty_to; none when dirty_from >= dirty_to.
  int16_t dirty_from[MAX_TEXT_ROWS] = {}, dirty_to[MAX_TEXT_ROWS] = {};
};

extern ScreenModel screen;
extern uint8_t display_page;
extern uint8_t write_page;

// Empties the model: no pixel surface, blank cells, text mode, page 0.
void reset_screen_model();

// Sizes the pixel surface for the layout (once).
void screen_allocate();

void set_display_mode(int mode);
void set_display_page(uint8_t page);
void set_write_page(uint8_t page);
void set_cursor(int row, int col);
void write_cell(uint8_t ch, uint8_t colour);
void draw_text(int row, int col, uint8_t colour, const char* text);
void write_dot(int x, int y, uint8_t colour);
void draw_line(int x0, int y0, int x1, int y1, uint8_t colour);
void clear_plot_text();
void clear_screen_text();

// Marks the whole pixel surface changed (a presenter starts afresh).
void mark_all_pixels_changed();
// Hands each band of changed pixels to show (x, y, width, height) and
// marks the surface unchanged; false when nothing changed.
template <typename Show>
bool take_pixel_changes(Show show) {
  bool any = false;
  for (int band = 0; band * 16 < screen.height && band < MAX_TEXT_ROWS; ++band) {
    if (screen.dirty_from[band] >= screen.dirty_to[band]) continue;
    const int y = band * 16;
    show(screen.dirty_from[band], y, screen.dirty_to[band] - screen.dirty_from[band], std::min(16, screen.height - y));
    screen.dirty_from[band] = screen.dirty_to[band] = 0;
    any = true;
  }
  return any;
}

// Off-screen: keep back what would be painted until the pixels are read
// (pixel_at, screen_pixels), then paint it all in order. The picture is the
// same as if it had been painted at once; switching back paints it first.
void set_lazy_pixels(bool on);
bool lazy_pixels();
// Paints what was kept back, if anything.
void make_pixels();
// The pixel surface, up to date.
const std::vector<uint8_t>& screen_pixels();
// A drawing of fixed content that covers at most the pixels x0..x1, y0..y1
// (the graph's frame): drawn now, or kept back as one entry.
void draw_fixed(void (*draw)(), int x0, int y0, int x1, int y1);
// The same for a drawing of content its caller keeps unchanged meanwhile
// (the graph's runs of columns), called with arg (0 to 65535). Returns a
// number for the entry kept back, 0 when it was drawn at once.
uint64_t draw_kept(void (*draw)(int), int arg, int x0, int y0, int x1, int y1);
// Whether the entry numbered kept is still the newest one kept back: what it
// stands for may then grow without an entry of its own (kept_grew).
bool newest_kept(uint64_t kept);
void kept_grew();
// Whether an entry kept back still calls draw.
bool kept_back_calls(void (*draw)(int));

// A field of exactly width characters, all on one text row, that text
// writes from values: the same as draw_text of what text writes, cut or
// padded to width. Off-screen, on graphics page 0 outside the plot area, it
// is kept back unformatted (a later draw of the same field replaces it) and
// formatted when the cells are read or drawn over; elsewhere drawn at once.
struct FieldValues {
  double x[2];
  long n[3];
};
constexpr int FIELD_TEXT_SIZE = 96;
using FieldText = void (*)(const FieldValues& v, char* out);  // writes at most FIELD_TEXT_SIZE bytes
void draw_field_later(int row, int col, int width, uint8_t colour, FieldText text, const FieldValues& values);
// draw_field_later when fits says the text is width characters; otherwise
// what text writes, drawn at once as it is (neither cut nor padded).
void draw_field_if(bool fits, int row, int col, int width, uint8_t colour, FieldText text, const FieldValues& values);
// Formats the fields kept back, if any: the cells are then current.
void settle_cells();
// Fields formatted so far by draw_field_later (tests).
extern uint64_t fields_formatted;

// For drawn blocks (display/drawn_block.h): whether a cell of rows
// row0..row1 of page changed after the cell clock's time at, for cells
// outside the plot area; the clock's time, advancing it; the
// write page and grid as one number; whether the cells of rows row0..row1,
// columns col0..col1 are outside the plot area, and free of fields kept
// back on the write page; a number that changes whenever the fields kept
// back might cover other cells.
bool cells_changed_since(uint64_t at, int page, int row0, int row1);
uint64_t cell_clock_tick();
uint64_t write_target_code();
bool cells_outside_plot(int row0, int row1, int col0, int col1);
bool cells_free_of_fields(int row0, int row1, int col0, int col1);
uint64_t kept_fields_layout();

// Reading the model back (tests, presenters).
const Cell& cell_at(int page, int row, int col);
uint8_t pixel_at(int x, int y);

}  // namespace vdoc
