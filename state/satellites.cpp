#include "state/satellites.h"

namespace vdoc {

SatInfo sat_info[MAX_PRN + 1];
int16_t used_sat_count = 0;
uint32_t used_sat_mask = 0;
uint8_t pending_sat_change = 0;
int16_t sat_rows = 8;
bool rcvr_12ch = false;
char signal_units[4] = "   ";

}  // namespace vdoc
