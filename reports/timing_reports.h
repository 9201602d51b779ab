// The receiver's two timing reports as values: what a packet says, read
// whole before anything is kept. The decoders check them, apply a clean one
// to rcvr_status and hand what changed to the log and the screen.
#pragma once
#include <cstdint>

#include "codec/tsip_fields.h"

namespace vdoc {

// 0x8F-AB, after the sub-code.
struct PrimaryReport {
  uint32_t tow;  // s into the GPS week
  uint16_t week;
  int16_t utc_offset;  // s
  uint8_t flags, seconds, minutes, hours, day, month;
  uint16_t year;
};
PrimaryReport read_primary_timing(tsip::FieldReader& f);

// 0x8F-AC, after the sub-code.
struct SupplementalReport {
  uint8_t rcvr_mode, disc_mode, survey_progress;  // progress in percent
  uint32_t holdover_secs;
  uint16_t critical_alarms, minor_alarms;
  uint8_t gps_status, disc_activity;
  float pps_offset;   // ns
  float osc_offset;   // ppb
  float dac_voltage;  // V
  float temperature;  // degrees C
  double latitude, longitude;  // rad
  double altitude;             // m
};
SupplementalReport read_supplemental_timing(tsip::FieldReader& f);

}  // namespace vdoc
