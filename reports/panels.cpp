#include "reports/panels.h"

#include <algorithm>

#include "display/drawing_faults.h"
#include "state/options.h"

namespace vdoc {

void mark_panel(PanelShow show) {
  if (!options.batch) {
    const DrawingFaultsIgnored drawing;
    show();
    return;
  }
  PanelShow* end = panels.marked + panels.marked_count;
  PanelShow* at = std::find(panels.marked, end, show);
  if (at != end) {
    std::rotate(at, at + 1, end);  // to the end: it was marked last
    return;
  }
  if (panels.marked_count == MAX_MARKED_PANELS) draw_marked_panels();
  panels.marked[panels.marked_count++] = show;
}

void draw_marked_panels() {
  // Painting may mark again (a panel that paints another): take the list first.
  PanelShow now[MAX_MARKED_PANELS];
  const int n = panels.marked_count;
  std::copy(panels.marked, panels.marked + n, now);
  panels.marked_count = 0;
  const DrawingFaultsIgnored drawing;
  for (int i = 0; i < n; ++i) now[i]();
}

}  // namespace vdoc
