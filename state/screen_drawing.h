// What the screen model's drawing keeps between calls: off-screen, the
// drawing kept back until someone looks at the pixels (a journal of what
// the plot area got, the glyphs not painted yet, fields not formatted yet),
// and the clock that tells drawn blocks whether their cells changed.
#pragma once
#include <cstdint>
#include <vector>

#include "state/screen_model.h"

namespace vdoc {

struct DrawnBlock;

// One drawing kept back on the pixel surface. Each entry names the pixels
// it covers, so that a later drawing that covers them all can drop it.
struct PixelOp {
  enum Kind : uint8_t { CELL, DOT, LINE, FIXED, CALL };
  Kind kind;
  uint8_t colour;          // CALL: the drawing's number
  uint16_t what;           // CELL: the glyph; FIXED: the drawing's number; CALL: its argument
  // CELL: row, col and the number of cells from there that show the glyph;
  // DOT: x, y; LINE: x0, y0, x1, y1; FIXED, CALL: its box x0, y0, x1, y1.
  int16_t a, b, c, d;
};
static_assert(sizeof(PixelOp) == 12);

// Pixel box [x0, x1] x [y0, y1], inclusive.
struct PixelBox {
  int x0, y0, x1, y1;
  bool holds(const PixelBox& b) const { return b.x0 >= x0 && b.x1 <= x1 && b.y0 >= y0 && b.y1 <= y1; }
};

// The values a field's text is written from (display/video.h, draw_field_later).
struct FieldValues {
  double x[2];
  long n[3];
};
constexpr int FIELD_TEXT_SIZE = 96;
using FieldText = void (*)(const FieldValues& v, char* out);  // writes at most FIELD_TEXT_SIZE bytes

// Where cells may be written on the write page, fixed for one text.
struct CellTarget {
  int page, rows, cols;
  bool paints;  // graphics page 0: the cell's pixels are painted too
  bool operator==(const CellTarget&) const = default;
};

// A field kept back unformatted.
struct LaterField {
  int16_t row, col, width;
  uint8_t colour;
  FieldText text;
  FieldValues values;
  CellTarget target;
};
constexpr int LATER_FIELDS = 32;

// The cells the graph draws over: rows row0 to row1, columns col0 to col1,
// all on the screen's text grid.
struct PlotCells {
  int row0, row1, col0, col1;
};

struct ScreenDrawing {
  // Off-screen nobody sees the pixels until a picture is asked for: what
  // would be painted is kept back (cells outside the plot area as pending
  // glyphs, everything in it as a journal in order).
  bool lazy = false;
  bool replaying = false;  // the kept-back drawing is being carried out
  bool stale = false;      // something was kept back since the pixels were made
  // Nobody will ever look at the pixels (a batch run without pictures or
  // a status server): the graph's columns are followed, not kept back.
  bool pixels_unseen = false;
  std::vector<PixelOp> journal;
  bool pending[MAX_TEXT_ROWS][MAX_TEXT_COLS] = {};  // page 0 cells stored, their glyph not painted yet
  // The fixed drawings (the graph's frame) and the drawings called with an
  // argument (the graph's columns) that the journal names by number.
  void (*fixed_drawings[4])() = {};
  void (*called_drawings[4])(int) = {};
  // Entries kept so far, and the number of the newest entry while it is
  // still the journal's last (0 once anything else changed the journal).
  uint64_t kept_count = 0, newest = 0;

  // When cells last changed, per page and row, and all of them at once, on
  // a clock that drawn blocks are stamped by; the blocks are reset with it.
  uint64_t cell_clock = 1;
  uint64_t row_changed_at[2][MAX_TEXT_ROWS] = {};
  uint64_t all_changed_at = 0;
  // The last change of a cell outside the plot area, per page: the plot's
  // labels change every second, the panels' cells seldom.
  uint64_t outside_plot_changed_at[2] = {};

  // Fields kept back unformatted, in the order drawn; no two cover the same
  // cell. later_at holds 1 + the index of the field over each page 0 cell,
  // 0 for none.
  LaterField later[LATER_FIELDS] = {};
  int later_count = 0;
  uint8_t later_at[MAX_TEXT_ROWS][MAX_TEXT_COLS] = {};
  // Per row, the columns from later_from up to, not including, later_to
  // hold all its fields (none when later_from >= later_to).
  int16_t later_from[MAX_TEXT_ROWS] = {}, later_to[MAX_TEXT_ROWS] = {};
  uint64_t later_rows = 0;    // bit r set: row r holds a field
  // Bumped whenever a field is added or all are dropped: while it stays,
  // the fields cover the same cells.
  uint64_t later_layout = 0;
  uint64_t fields_formatted = 0;  // fields formatted so far

  // The plot area's cells and their pixels, from the layout with the
  // surface's size.
  PlotCells plot_cells_now{0, -1, 0, -1};
  PixelBox plot_box_now{0, 0, -1, -1};

  // The block whose drawing is under way (none: nullptr).
  DrawnBlock* block_being_drawn = nullptr;
};
static_assert(MAX_TEXT_ROWS <= 64, "later_rows has a bit per row");

extern ScreenDrawing drawing;

}  // namespace vdoc
