#include "state/plot_history.h"

namespace vdoc {

PlotState plot;

}  // namespace vdoc
