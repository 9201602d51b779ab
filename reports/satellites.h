// The satellite panel, drawn from the satellite table.
#pragma once
#include "state/satellites.h"

namespace vdoc {

// The record a reported PRN goes to: its own for 1 to 32, else record 0.
SatInfo& sat_record(int prn);

// Sets rcvr_12ch and sat_rows for good (a 12-channel receiver has answered).
void select_12ch_layout();

void draw_sat_table();

}  // namespace vdoc
