#include "state/satellites.h"

namespace vdoc {

SatelliteState satellites;

}  // namespace vdoc
