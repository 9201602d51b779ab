#include "state/adev_mode.h"

namespace vdoc {

AdevMode adev_mode;

}  // namespace vdoc
