// Blocks of panel text that are drawn again every second from inputs that
// seldom change (a panel's mode, survey and alarm texts). Drawn again from
// the same inputs onto cells that nothing has changed since, such a block
// would change nothing: draw_block then leaves it out.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/drawn_block.h"
#include "state/screen_drawing.h"

namespace vdoc {

// Whether b, last drawn with key, can be left as it is: the same key, the
// same write page and grid, no cell of its rows changed since, none of its
// cells under a kept-back field or in the plot area. Then the cursor is put
// where its drawing left it. Otherwise its drawing starts: the texts drawn
// until block_drawn are b's.
bool block_unchanged(DrawnBlock& b, std::span<const uint64_t> key);
void block_drawn(DrawnBlock& b);

// The screen model's side: the block whose drawing is under way
// (drawing.block_being_drawn) learns of every cell a text covers and of
// anything else drawn.
inline void block_covers(int row, int col0, int col1) {
  DrawnBlock* b = drawing.block_being_drawn;
  if (!b || col0 > col1) return;
  if (b->row0 > b->row1) {
    b->row0 = b->row1 = row;
    b->col0 = col0;
    b->col1 = col1;
    return;
  }
  if (row < b->row0) b->row0 = row;
  if (row > b->row1) b->row1 = row;
  if (col0 < b->col0) b->col0 = col0;
  if (col1 > b->col1) b->col1 = col1;
}
inline void block_moves_cursor() {
  if (drawing.block_being_drawn) drawing.block_being_drawn->moves_cursor = true;
}
inline void block_draws_more() {
  if (drawing.block_being_drawn) drawing.block_being_drawn->text_only = false;
}

// Draws b with draw() unless it is unchanged. The key must hold every input
// that draw's texts and colours depend on.
template <std::size_t N, typename Draw>
void draw_block(DrawnBlock& b, const std::array<uint64_t, N>& key, Draw draw) {
  static_assert(N <= std::tuple_size_v<decltype(DrawnBlock::key)>);
  if (block_unchanged(b, key)) return;
  draw();
  block_drawn(b);
}

}  // namespace vdoc
