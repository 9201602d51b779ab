// The drawing operations on the screen model (state/screen_model.h) that
// every presenter shows.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/colour.h"
#include "state/screen_drawing.h"
#include "state/screen_model.h"

namespace vdoc {

static_assert(Cell{}.colour == GREY);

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
// Nobody will look at the pixels before the run ends (a batch run without
// pictures or a status server): the graph's columns are not kept back.
void set_pixels_unseen(bool on);
bool pixels_unseen();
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
void draw_field_later(int row, int col, int width, uint8_t colour, FieldText text, const FieldValues& values);
// draw_field_later when fits says the text is width characters; otherwise
// what text writes, drawn at once as it is (neither cut nor padded).
void draw_field_if(bool fits, int row, int col, int width, uint8_t colour, FieldText text, const FieldValues& values);
// Formats the fields kept back, if any: the cells are then current.
void settle_cells();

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
