// Placeholder: until these reports are decoded they are skipped to their end.
#include "core/main_loop.h"
#include "reports/decoders.h"

namespace vdoc {

void decode_datum() { skip_packet(); }
void decode_mfg_params() { skip_packet(); }
void decode_production_params() { skip_packet(); }
void decode_pps_characteristics() { skip_packet(); }
void decode_dac_settings() { skip_packet(); }
void decode_osc_sense() { skip_packet(); }
void decode_timing_mode() { skip_packet(); }
void decode_broadcast_masks() { skip_packet(); }
void decode_sat_solutions() { skip_packet(); }
void decode_disc_params() { skip_packet(); }
void decode_survey_params() { skip_packet(); }

}  // namespace vdoc
