/*
 * Defines the disciplining parameters, with no group known yet, and the edit form, closed at
 * first.
 */
#include "state/disc_params.h"

namespace vdoc {

DiscParamsState disc_params;
OscForm osc_form;

}  // namespace vdoc
