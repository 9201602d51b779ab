// Off-screen, the drawing on the pixel surface is kept as a list of what
// was drawn, in order (state/screen_drawing.h), and carried out only when
// someone looks at the pixels.
#pragma once
#include <cstdint>
#include <vector>

#include "state/screen_drawing.h"

namespace vdoc {

PixelBox box_of(const PixelOp& op);

// Whether op continues the journal's last entry, a run of cells of the
// same glyph and colour in its row (a blanked row of the plot area), which
// then takes it in: drawn the same, in the same order.
bool journal_extend_cells(std::vector<PixelOp>& journal, const PixelOp& op);
// Drops every entry whose pixels on the screen all lie in box: something
// that paints the whole box comes next.
void journal_drop_inside(std::vector<PixelOp>& journal, const PixelBox& box, const PixelBox& surface);
// Forgets the entries and their memory.
void journal_clear(std::vector<PixelOp>& journal);

}  // namespace vdoc
