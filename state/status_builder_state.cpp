/*
 * Holds the status builder's state, starting with nothing seen and empty label tables.
 */
#include "state/status_builder_state.h"

namespace vdoc {

StatusBuilderState status_builder;

}  // namespace vdoc
