/*
 * Defines the satellite table and panel state; the reset repeats the start values written here, so
 * a change to one must be made in both.
 */
#include "state/satellites.h"

#include <cstring>

namespace vdoc {

SatInfo sat_info[MAX_PRN + 1];
int16_t used_sat_count = 0;
uint32_t used_sat_mask = 0;
uint8_t pending_sat_change = 0;
int16_t sat_rows = SAT_ROWS_8CH;
bool rcvr_12ch = false;
char signal_units[4] = "   ";

void reset_satellites() {
  for (SatInfo& s : sat_info) s = SatInfo{};
  used_sat_count = 0;
  used_sat_mask = 0;
  pending_sat_change = 0;
  sat_rows = SAT_ROWS_8CH;
  rcvr_12ch = false;
  std::memcpy(signal_units, "   ", sizeof signal_units);
}

}  // namespace vdoc
