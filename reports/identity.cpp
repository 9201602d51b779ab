// Placeholder: until these reports are decoded they are skipped to their end.
#include "core/main_loop.h"
#include "reports/decoders.h"

namespace vdoc {

void decode_version_report() { skip_packet(); }
void decode_report_42() { skip_packet(); }
void decode_report_43() { skip_packet(); }
void decode_software_version() { skip_packet(); }
void decode_health() { skip_packet(); }
void decode_report_bb() { skip_packet(); }

}  // namespace vdoc
