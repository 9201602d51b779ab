#include "state/rcvr_identity.h"

namespace vdoc {

RcvrIdentity rcvr_identity;

}  // namespace vdoc
