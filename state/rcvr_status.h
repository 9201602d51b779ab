// What the receiver last reported: time, operating state, measurements,
// position and timing configuration. Filled by the report decoders.
#pragma once
#include <cstdint>

namespace vdoc {

// Bits of the primary timing report's flags.
constexpr uint8_t FLAG_UTC = 0x01;            // times are UTC, else GPS
constexpr uint8_t FLAG_NO_TIME = 0x04;        // the receiver has no time yet
constexpr uint8_t FLAG_NO_UTC_OFFSET = 0x08;  // nor the UTC offset
constexpr uint8_t FLAG_USER_TIME = 0x10;      // the time was set by a user
constexpr int16_t UTC_OFFSET_UNKNOWN = -32768;

// Normal discipline in phase lock; holdover, automatic or manual.
constexpr bool phase_locked(uint8_t disc_mode, uint8_t disc_activity) { return disc_mode == 0 && disc_activity == 0; }
constexpr bool in_holdover(uint8_t disc_mode) { return disc_mode == 2 || disc_mode == 3; }

struct RcvrStatus {
  // Primary timing report.
  uint32_t tow = 0;            // GPS time of week, s
  uint16_t week = 0;           // GPS week, past the rollovers the date needed
  int16_t utc_offset = -32768; // s; -32768 until received
  uint8_t timing_flags = 0;    // bit 0 UTC, bit 2 no time, bit 3 no UTC offset, bit 4 user time
  uint8_t hours = 0, minutes = 0, seconds = 0, day = 0, month = 0;
  uint16_t year = 0;

  // Supplemental timing report.
  uint8_t rcvr_mode = 0, disc_mode = 0, gps_status = 0, disc_activity = 0;
  uint8_t survey_progress = 0; // percent, of the last accepted report
  uint32_t holdover_secs = 0;
  uint16_t critical_alarms = 0, minor_alarms = 0;
  float pps_offset = 0;    // ns
  float osc_offset = 0;    // ppb
  float dac_voltage = 0;   // V
  float temperature = 0;   // degrees C
  float last_pps_offset = 0, last_osc_offset = 0, last_dac_voltage = 0, last_temperature = 0;
  double latitude = 0, longitude = 0;  // radians
  double altitude = 0;                 // m
  bool disc_enabled = true;
  uint32_t bad_offsets = 0;  // PPS or oscillator offsets read as NaN or infinity, the last good one kept

  // Timing configuration reports.
  uint8_t pps_output_on = 0;
  uint8_t pps_edge = 0;       // 0 rising edge
  uint8_t osc_edge = 0;       // 0 rising edge
  double rcvr_cable_delay = 0; // s
  uint8_t timing_mode = 0;    // bit 1: PPS referenced to UTC
  uint8_t survey_save = 0;
  uint32_t survey_length = 0; // fixes
};

extern RcvrStatus rcvr_status;

// "???" for a month outside 1 to 12.
const char* month_name(int month);

}  // namespace vdoc
