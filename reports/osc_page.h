// The oscillator page over the plot area (key t): the disciplining
// parameters the receiver reported, the oscillator's estimates, the
// holdover prediction, and the form that changes one group.
#pragma once

namespace vdoc {

constexpr int OSC_PAGE_KEY = 't';

// Draws the whole page where the prompts go.
void draw_osc_page();
// Draws it again when it is showing: after a report or an estimate changed.
void show_osc_page();

}  // namespace vdoc
