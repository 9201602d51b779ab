/*
 * Shortens the list of drawings kept back by merging cell runs and dropping covered entries, which
 * box_of measures in pixels; the remaining entries keep their order, since later ones paint over
 * earlier ones.
 */
#include "display/pixel_journal.h"

#include <algorithm>

namespace vdoc {

PixelBox box_of(const PixelOp& op) {
  switch (op.kind) {
    // Here a is the row, b the first column and c the number of cells: row 2, column 3, 4 cells
    // give x 24 to 55, y 32 to 47.
    case PixelOp::CELL: return {op.b * 8, op.a * 16, (op.b + op.c) * 8 - 1, op.a * 16 + 15};
    case PixelOp::DOT: return {op.a, op.b, op.a, op.b};
    case PixelOp::LINE:
      return {std::min(op.a, op.c), std::min(op.b, op.d), std::max(op.a, op.c), std::max(op.b, op.d)};
    case PixelOp::FIXED:
    case PixelOp::CALL: return {op.a, op.b, op.c, op.d};
  }
  return {0, 0, -1, -1};
}

bool journal_extend_cells(std::vector<PixelOp>& journal, const PixelOp& op) {
  if (journal.empty()) return false;
  PixelOp& last = journal.back();
  // The last test keeps the summed run length within int16_t.
  if (op.kind != PixelOp::CELL || last.kind != PixelOp::CELL || last.a != op.a || last.what != op.what ||
      last.colour != op.colour || last.b + last.c != op.b || last.c >= INT16_MAX - op.c)
    return false;
  last.c = static_cast<int16_t>(last.c + op.c);
  return true;
}

void journal_drop_inside(std::vector<PixelOp>& journal, const PixelBox& box, const PixelBox& surface) {
  journal.erase(std::remove_if(journal.begin(), journal.end(),
                               [&](const PixelOp& op) {
                                 const PixelBox b = box_of(op);
                                 const PixelBox on{std::max(b.x0, surface.x0), std::max(b.y0, surface.y0),
                                                   std::min(b.x1, surface.x1), std::min(b.y1, surface.y1)};
                                 // An entry wholly off the surface paints nothing, so it goes too.
                                 return on.x0 > on.x1 || on.y0 > on.y1 || box.holds(on);
                               }),
                journal.end());
}

void journal_clear(std::vector<PixelOp>& journal) {
  journal.clear();
  // clear alone would leave the capacity allocated.
  journal.shrink_to_fit();
}

}  // namespace vdoc
