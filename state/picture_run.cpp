#include "state/picture_run.h"

namespace vdoc {

PictureRun picture_run;

}  // namespace vdoc
