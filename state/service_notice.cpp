#include "state/service_notice.h"

namespace vdoc {

ServiceNotice service_notice;

}  // namespace vdoc
