// Placeholder: until these reports are decoded they are skipped to their end.
#include "core/main_loop.h"
#include "reports/decoders.h"
#include "reports/satellites.h"

namespace vdoc {

SatInfo sat_info[33];
int16_t used_sat_count = 0;
uint32_t used_sat_mask = 0;
uint8_t pending_sat_change = 0;
int16_t sat_rows = 8;
bool rcvr_12ch = false;
char signal_units[4] = "   ";

void draw_sat_table() {}

void decode_signal_levels() { skip_packet(); }
void decode_almanac_health() { skip_packet(); }
void decode_machine_code() { skip_packet(); }
void decode_last_fix() { skip_packet(); }
void decode_sat_system_data() { skip_packet(); }
void decode_sat_enable_health() { skip_packet(); }
void decode_raw_measurement() { skip_packet(); }
void decode_ephemeris_status() { skip_packet(); }
void decode_tracking_status() { skip_packet(); }
void decode_report_5f() { skip_packet(); }
void decode_all_in_view() { skip_packet(); }

}  // namespace vdoc
