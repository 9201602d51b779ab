// The screen model every presenter shows: an 8-bit palette pixel surface of
// the layout's size and, per text page, a grid of character cells; and the
// drawing operations on it.
#pragma once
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

// Reading the model back (tests, presenters).
const Cell& cell_at(int page, int row, int col);
uint8_t pixel_at(int x, int y);

}  // namespace vdoc
