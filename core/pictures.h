// Pictures of the screen at given seconds of a run (/pic=T,...): at the end
// of the receiver's T-th second (its T-th supplemental timing report) the
// picture goes to vdoc-Ts.png and the text cells to vdoc-Ts.txt in the
// current folder, so that what a run shows can be checked from outside and
// kept as golden files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vdoc {

// The /pic value: seconds above 0 separated by commas, as ascending distinct
// times. False on anything else.
bool parse_picture_times(const char* text, std::vector<uint32_t>& times);

// The text cells of the shown page as the layout has them (80 x 25 in text
// mode): a header line, the characters (UTF-8) between bars a row a line,
// a second header, then each cell's colour as one hex digit.
std::string screen_cells_text();

// After each accepted supplemental timing report: writes the pictures due.
void pictures_after_second();

// At the end of the run: says on standard error which times the run did
// not reach. True when every picture asked for was written.
bool pictures_finish();

}  // namespace vdoc
