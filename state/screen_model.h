// The screen model every presenter shows: an 8-bit palette pixel surface of
// the layout's size and, per text page, a grid of character cells; which
// page is shown and which one texts go to.
#pragma once
#include <cstdint>
#include <vector>

namespace vdoc {

constexpr int MAX_TEXT_COLS = 160;
constexpr int MAX_TEXT_ROWS = 60;
constexpr int TEXT_MODE_COLS = 80;
constexpr int TEXT_MODE_ROWS = 25;
constexpr int TEXT_VIDEO_MODE = 2;

struct Cell {
  uint8_t glyph = ' ';
  uint8_t colour = 7;  // grey, the normal text colour
};

struct ScreenModel {
  int width = 0, height = 0;       // pixel surface size
  std::vector<uint8_t> pixels;     // width * height palette indexes, row by row
  Cell cells[2][MAX_TEXT_ROWS][MAX_TEXT_COLS];
  int mode = TEXT_VIDEO_MODE;      // video mode last set: 2 text, 256 and up graphics
  int cursor_row[2] = {0, 0}, cursor_col[2] = {0, 0};
  uint8_t display_page = 0;        // the text page shown
  uint8_t write_page = 0;          // the text page texts go to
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

}  // namespace vdoc
