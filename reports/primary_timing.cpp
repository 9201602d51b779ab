// Placeholder: until these reports are decoded they are skipped to their end.
#include "core/main_loop.h"
#include "reports/decoders.h"

namespace vdoc {

void decode_primary_timing() { skip_packet(); }

}  // namespace vdoc
