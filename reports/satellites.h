// The satellite panel, shown from the satellite table.
#pragma once
#include "state/satellites.h"

namespace vdoc {

// The record a reported PRN goes to: its own for 1 to 32, else record 0.
SatInfo& sat_record(int prn);

// Sets rcvr_12ch and sat_rows for good (a 12-channel receiver has answered);
// the first time it also clears the wider 8-channel panel.
void select_12ch_layout();

// The satellites that get a green row (listed, used in the fix, within
// sat_rows): used_sat_count and used_sat_mask, and pending_sat_change when
// the set differs from the last count.
void count_used_sats();
// The panel, painted from sat_info.
void show_sat_table();

// The values a satellite's panel row shows: each stored value, or 0 where it
// is not a number or lies outside the panel's range.
struct ShownSat {
  double azimuth, elevation, doppler, code_phase, signal, sat_bias, ura;
};
ShownSat shown_sat(const SatInfo& s);

}  // namespace vdoc
