// What a block of panel text was last drawn from and where it lies: a
// panel keeps one per block in its state, and the screen model reads it to
// leave out a drawing that would change nothing.
#pragma once
#include <array>
#include <cstdint>

namespace vdoc {

struct DrawnBlock {
  std::array<uint64_t, 8> key{};
  int key_words = 0;
  bool drawn = false;  // its drawing ended since the key was set
  uint64_t target = 0;  // the write page and text grid it was drawn on
  uint64_t drawn_at = 0;  // the cell clock when its drawing ended
  // The cells its texts covered, from row0, col0 to row1, col1 (none when
  // row0 > row1), and where its drawing left the write page's cursor.
  int row0 = 0, row1 = -1, col0 = 0, col1 = -1;
  int cursor_row = 0, cursor_col = 0;
  bool moves_cursor = false;
  // Whether fields kept back covered none of its cells when the fields'
  // layout was fields_layout.
  uint64_t fields_layout = 0;
  bool free_of_fields = false;
  // False once it drew a kept-back field or pixels: what those show
  // depends on more than its key, so it is drawn every time.
  bool text_only = true;
};

}  // namespace vdoc
