#include "reports/panels.h"

#include <algorithm>

#include "display/drawing_faults.h"
#include "state/options.h"

namespace vdoc {

namespace {
constexpr int MAX_MARKED = 16;  // more than there are panels
PanelShow marked[MAX_MARKED];
int marked_count = 0;
}  // namespace

void mark_panel(PanelShow show) {
  if (!options.batch) {
    const DrawingFaultsIgnored drawing;
    show();
    return;
  }
  PanelShow* end = marked + marked_count;
  PanelShow* at = std::find(marked, end, show);
  if (at != end) {
    std::rotate(at, at + 1, end);  // to the end: it was marked last
    return;
  }
  if (marked_count == MAX_MARKED) draw_marked_panels();
  marked[marked_count++] = show;
}

void draw_marked_panels() {
  // Painting may mark again (a panel that paints another): take the list first.
  PanelShow now[MAX_MARKED];
  const int n = marked_count;
  std::copy(marked, marked + n, now);
  marked_count = 0;
  const DrawingFaultsIgnored drawing;
  for (int i = 0; i < n; ++i) now[i]();
}

void reset_panels() { marked_count = 0; }

}  // namespace vdoc
