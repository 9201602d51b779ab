#include "state/no_data_watch.h"

namespace vdoc {

NoDataWatch no_data_watch;

}  // namespace vdoc
