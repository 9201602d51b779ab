// The satellite table, filled by the satellite reports, and what the
// satellite panel last showed of it.
#pragma once
#include <cstdint>

namespace vdoc {

struct SatInfo {
  uint8_t health = 0;
  uint8_t disabled = 0;
  uint8_t health_ignored = 0;
  uint8_t listed = 0;          // SAT_LISTED while in the latest signal-level report
  float sample_len = 0;
  float signal = 0;            // in signal_units
  float code_phase = 0;
  float doppler = 0;
  double meas_time = 0;
  float eph_time = 0;
  uint8_t eph_health = 0;
  uint8_t iode = 0;
  float toe = 0;
  uint8_t fit_flag = 0;
  float ura = 0;
  uint8_t slot = 0;
  uint8_t channel = 0;
  uint8_t acq_flag = 0;
  uint8_t eph_flag = 0;
  float last_meas_time = 0;
  float azimuth = 0;           // degrees
  float elevation = 0;         // degrees
  uint8_t old_meas = 0, int_msec = 0, bad_data = 0, data_collect = 0;
  int16_t fix_prn = 0;         // PRN if used in the fix, -PRN if listed but not used
  float sat_bias = 0;          // s
  float bias_time = 0;         // s, time of the solution
  uint8_t in_a7 = 0;

  bool operator==(const SatInfo&) const = default;
};

constexpr uint8_t SAT_LISTED = 'G';
constexpr int MAX_PRN = 32;
constexpr int16_t SAT_ROWS_8CH = 8;
constexpr int16_t SAT_ROWS_12CH = 12;
constexpr int SAT_SHOWN_COLUMNS = 7;  // AZ, EL, DOPPLER, CARRIER, signal, CLOCK BIAS, ACCU

// A panel row's text and the values it was formatted from: each satellite
// report redraws the whole table, but usually only its own satellite's row
// changes, and the others reuse their text.
struct SatRowText {
  int prn = 0;  // 0: none yet
  bool twelve = false;  // formatted for the 12-channel layout
  double v[SAT_SHOWN_COLUMNS] = {};
  char text[128] = {};

  bool operator==(const SatRowText&) const = default;
};

struct SatelliteState {
  // Records 1 to 32 by PRN; record 0 takes every PRN above 32 and is never shown.
  SatInfo sat_info[MAX_PRN + 1] = {};
  int16_t used_sat_count = 0;      // satellites drawn as used in the last panel
  uint32_t used_sat_mask = 0;      // bit PRN - 1 of each of them
  uint8_t pending_sat_change = 0;  // 0x80 | used_sat_count when the mask last changed
  int16_t sat_rows = SAT_ROWS_8CH; // panel rows below the heading: 8, or 12 with rcvr_12ch
  bool rcvr_12ch = false;          // a 12-channel receiver: the raised, 12-row layouts
  char signal_units[4] = "   ";    // heading of the signal column
  SatRowText row_texts[SAT_ROWS_12CH];  // the panel's rows as last formatted

  bool operator==(const SatelliteState&) const = default;
};

extern SatelliteState satellites;

}  // namespace vdoc
