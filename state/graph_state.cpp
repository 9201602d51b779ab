#include "state/graph_state.h"

namespace vdoc {

GraphState graph;

}  // namespace vdoc
