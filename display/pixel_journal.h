// Off-screen, the drawing on the pixel surface is kept as a list of what
// was drawn, in order, and carried out only when someone looks at the
// pixels. Each entry names the pixels it covers, so that a later drawing
// that covers them all can drop it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vdoc {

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

PixelBox box_of(const PixelOp& op);

class PixelJournal {
 public:
  void add(const PixelOp& op) { ops_.push_back(op); }
  // Whether op continues the last entry, a run of cells of the same glyph
  // and colour in its row (a blanked row of the plot area), which then
  // takes it in: drawn the same, in the same order.
  bool extend_cells(const PixelOp& op) {
    if (ops_.empty()) return false;
    PixelOp& last = ops_.back();
    if (op.kind != PixelOp::CELL || last.kind != PixelOp::CELL || last.a != op.a || last.what != op.what ||
        last.colour != op.colour || last.b + last.c != op.b || last.c >= INT16_MAX - op.c)
      return false;
    last.c = static_cast<int16_t>(last.c + op.c);
    return true;
  }
  // Room for n entries at once: the memory is taken as the entries come,
  // without the copies (and the two blocks at a time) of a growing vector.
  void reserve(std::size_t n) { ops_.reserve(n); }
  // Drops every entry whose pixels on the screen all lie in box: something
  // that paints the whole box comes next.
  void drop_inside(const PixelBox& box, const PixelBox& screen);
  const std::vector<PixelOp>& ops() const { return ops_; }
  std::size_t size() const { return ops_.size(); }
  // Forgets the entries and their memory.
  void clear();

 private:
  std::vector<PixelOp> ops_;
};

}  // namespace vdoc
