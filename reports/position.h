// The position panel and the receiver's filter settings, with the position,
// velocity, I/O-option and filter reports.
#pragma once
#include <cstdint>

#include "codec/tsip_fields.h"

namespace vdoc {


// 0x55: the position, velocity, timing and auxiliary option bytes.
struct IoOptionsReport {
  uint8_t auxiliary = 0;  // bit 3: signal levels in dB, else AMU
};
IoOptionsReport read_io_options(tsip::FieldReader& f);

// 0x70: the four filter switches, non-zero meaning on.
struct FilterReport {
  uint8_t pv = 0, stat = 0, alt = 0, kalman = 0;
};
FilterReport read_filter_config(tsip::FieldReader& f);

// 0x84: the double-precision position fix.
struct LlaFixReport {
  double latitude = 0, longitude = 0;  // rad
  double altitude = 0;                 // m
};
LlaFixReport read_lla_fix(tsip::FieldReader& f);

// Latitude, longitude and altitude under the receiver mode line.
void show_position();
// The filter block at filter_row, filter_col.
void show_filter_panel();

}  // namespace vdoc
