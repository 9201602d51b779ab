// When the panels are painted. While someone may be looking (a window, the
// terminal) a report's panel is painted at once; in a batch run, where no
// one looks until the end or a picture is asked for, it is only marked, and
// the marked panels are painted from the state when someone looks.
#pragma once

#include "state/panels_state.h"

namespace vdoc {

// Paints the panel now, or marks it to be painted when someone looks.
void mark_panel(PanelShow show);
// Paints the marked panels, each once, in the order they were last marked
// (so that where two overlap, the later one is on top, as when painted at
// once). Called before anyone looks: a picture, the end of the run, a
// change of the panels' layout.
void draw_marked_panels();

}  // namespace vdoc
