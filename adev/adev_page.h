// The stability page of text mode (key v), where no tables stand beside a
// graph: the PPS and oscillator tables of the kind the tables show, side by
// side on a display page of its own.
#pragma once

namespace vdoc {

constexpr int ADEV_PAGE_KEY = 'v';

// Draws the whole page on display page 1 and shows it.
void draw_adev_page();
// Draws it again when it is showing: after a report.
void show_adev_page();

}  // namespace vdoc
