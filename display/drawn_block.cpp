/*
 * Decides whether a text block must be drawn again. block_unchanged either finds the old cells
 * still good or resets the block's record; the texts drawn next widen its rectangle, and
 * block_drawn completes the record for the next comparison. A false result must be followed by
 * block_drawn, or later blocks count as nested in this one.
 */
#include "display/drawn_block.h"

#include <algorithm>

#include "display/video.h"

namespace vdoc {

namespace {

bool cells_unchanged(DrawnBlock& b, uint64_t target) {
  if (!b.drawn || !b.text_only || b.target != target || drawing.block_being_drawn) return false;
  if (b.row0 > b.row1) return true;  // it drew no cells
  if (!cells_outside_plot(b.row0, b.row1, b.col0, b.col1) ||
      cells_changed_since(b.drawn_at, static_cast<int>(target & 1), b.row0, b.row1))
    return false;
  // The field test is repeated only when the layout of kept-back fields has changed; otherwise the
  // stored answer holds.
  if (b.fields_layout != kept_fields_layout()) {
    b.fields_layout = kept_fields_layout();
    b.free_of_fields = cells_free_of_fields(b.row0, b.row1, b.col0, b.col1);
  }
  return b.free_of_fields;
}

}  // namespace

bool block_unchanged(DrawnBlock& b, std::span<const uint64_t> key) {
  const uint64_t target = write_target_code();
  bool same_key = b.key_words == static_cast<int>(key.size());
  for (std::size_t i = 0; same_key && i < key.size(); ++i) same_key = key[i] == b.key[i];
  if (same_key && cells_unchanged(b, target)) {
    if (b.moves_cursor) set_cursor(b.cursor_row, b.cursor_col);
    b.drawn_at = cell_clock_tick();  // as good as drawn now: later checks start from here
    return true;
  }
  // Its drawing starts.
  std::copy(key.begin(), key.end(), b.key.begin());
  b.key_words = static_cast<int>(key.size());
  // Stays false until block_drawn, so an unfinished drawing is not reused.
  b.drawn = false;
  b.target = target;
  b.row0 = b.col0 = 0;
  // A row1 below row0 marks an empty rectangle, which the first covered cells replace.
  b.row1 = b.col1 = -1;
  b.text_only = true;
  b.moves_cursor = false;
  // A block inside another is not kept apart from it.
  if (drawing.block_being_drawn)
    b.text_only = drawing.block_being_drawn->text_only = false;
  else
    drawing.block_being_drawn = &b;
  return false;
}

void block_drawn(DrawnBlock& b) {
  if (drawing.block_being_drawn == &b) drawing.block_being_drawn = nullptr;
  b.drawn = true;
  b.drawn_at = cell_clock_tick();
  const int page = static_cast<int>(b.target & 1);
  b.cursor_row = screen.cursor_row[page];
  b.cursor_col = screen.cursor_col[page];
  // A drawing that ends on another target may have cells there, which the record cannot describe,
  // so the block is drawn again next time.
  if (write_target_code() != b.target) b.text_only = false;
  b.fields_layout = kept_fields_layout();
  b.free_of_fields = cells_free_of_fields(b.row0, b.row1, b.col0, b.col1);
}

}  // namespace vdoc
