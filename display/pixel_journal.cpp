/*
 * Works out which pixels a journal entry can touch and uses that to discard entries about to be
 * painted over, leaving fewer to replay.
 */
#include "display/pixel_journal.h"

#include <algorithm>

namespace vdoc {

PixelBox box_of(const PixelOp& op) {
  switch (op.kind) {
    // Row 2, column 5 and three cells give x 40 to 63, y 32 to 47.
    case PixelOp::CELL: return {op.b * 8, op.a * 16, (op.b + op.c) * 8 - 1, op.a * 16 + 15};
    case PixelOp::DOT: return {op.a, op.b, op.a, op.b};
    case PixelOp::LINE:
      return {std::min(op.a, op.c), std::min(op.b, op.d), std::max(op.a, op.c), std::max(op.b, op.d)};
    case PixelOp::FIXED:
    case PixelOp::CALL: return {op.a, op.b, op.c, op.d};
  }
  return {0, 0, -1, -1};
}

void PixelJournal::drop_inside(const PixelBox& box, const PixelBox& screen) {
  ops_.erase(std::remove_if(ops_.begin(), ops_.end(),
                            [&](const PixelOp& op) {
                              const PixelBox b = box_of(op);
                              // Clipped first, so that parts off the screen can't keep an entry;
                              // one wholly off it is dropped too.
                              const PixelBox on{std::max(b.x0, screen.x0), std::max(b.y0, screen.y0),
                                                std::min(b.x1, screen.x1), std::min(b.y1, screen.y1)};
                              return on.x0 > on.x1 || on.y0 > on.y1 || box.holds(on);
                            }),
             ops_.end());
}

void PixelJournal::clear() {
  ops_.clear();
  // clear() alone would leave the vector's capacity allocated.
  ops_.shrink_to_fit();
}

}  // namespace vdoc
