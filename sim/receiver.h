// The simulated receiver: a GPS-disciplined oscillator that speaks the
// receiver's side of TSIP. It is driven one second at a time (tick) and
// by the host's bytes (receive); what it sends collects in `out`.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/rng.h"
#include "sim/settings.h"
#include "sim/sky.h"
#include "sim/tsip_frame.h"

namespace vdoc::sim {

// The disciplining loop's stages, from power-up to phase lock and the ways
// out of it.
enum class Stage : uint8_t {
  WARMING,          // oscillator warming up; waits for GPS time as well
  FREQ_LOCKING,     // steering the frequency
  PLACING_PPS,      // moving the PPS onto GPS time
  FILTER_INIT,      // loop filter starting
  LOCKED,           // phase locked
  JAM_SYNC,         // PPS being jammed onto GPS time on request
  RECOVERY,         // pulling the phase back after holdover
  MANUAL_HOLDOVER,  // holdover on request
  AUTO_HOLDOVER,    // holdover because GPS is lost
  DISABLED,         // disciplining switched off on request
};

// Settings kept in the receiver's EEPROM segments.
struct Config {
  uint8_t pps_enable = 1;
  uint8_t pps_polarity = 0;      // 0 rising edge
  double cable_delay = 0.0;      // s
  float bias_threshold = 300.0f; // m
  uint8_t osc_edge = 0;          // 0 rising edge
  uint8_t timing_mode = 0;       // bit 0 UTC time, bit 1 UTC PPS
  uint16_t mask0 = 0x0005;       // broadcast: bit 0 8F-AB, 2 8F-AC, 4 fixes, 6 8F-A7
  uint16_t mask1 = 0x0000;
  uint8_t io[4] = {0x12, 0x02, 0x00, 0x08};  // position, velocity, timing, auxiliary
  uint8_t filters[4] = {1, 1, 1, 0};         // PV, static, altitude, Kalman
  uint8_t survey_enable = 1;
  uint8_t survey_save = 1;
  uint32_t survey_length = 2000;  // fixes
  float time_constant = 100.0f;   // s
  float damping = 1.2f;
  float efc_gain = 0.035f;        // Hz per volt at 10 MHz: 3.5 ppb per volt
  float min_dac = -5.0f, max_dac = 5.0f;  // V
  float jam_threshold = 300.0f;   // ns
  float max_freq_offset = 50.0f;  // ppb
  float initial_dac = 0.0f;       // V; the DAC voltage of the last lock
};

// A command as the receiver heard it.
struct Heard {
  uint64_t second;  // run second it arrived in
  Packet packet;
  bool refused;     // answered with 0x13
};

struct Receiver {
  Settings settings;
  Config config;  // in effect
  Config saved;   // in EEPROM, restored by a reset
  Rng meas_rng;   // measurements, once per second
  Rng fault_rng;  // where faults strike
  Rng fix_rng;    // position fixes

  // Time. GPS time counts on through leap seconds; UTC is GPS minus the offset.
  uint64_t ticks = 0;          // seconds simulated
  int64_t gps_now = 0;         // GPS second of the current report, s since the GPS epoch
  int16_t utc_offset = 18;     // s
  int64_t leap_at = -1;        // GPS second of a pending inserted leap second

  // Life.
  uint32_t on_time = 0;        // s since power was applied
  uint32_t uptime = 0;         // s since the last start or reset
  uint32_t silent = 0;         // s still to stay quiet after a reset
  uint8_t reset_kind = 0;      // 0 power-up, 'w' warm, 'k' cold, 'f' factory
  Stage stage = Stage::WARMING;
  uint32_t stage_secs = 0;
  uint32_t warm_needed = 0;    // s of warming for this start
  bool time_known = false, utc_known = false, almanac_complete = false;
  uint32_t time_known_at = 0;  // uptime when GPS time was decoded
  bool disc_ever_locked = false;
  uint32_t holdover_secs = 0;
  bool test_mode = false;

  // Survey and position.
  bool surveying = false;
  uint32_t survey_done = 0;     // fixes so far
  uint32_t survey_target = 0;
  uint8_t survey_progress = 0;
  bool position_saved = false;
  double true_pos[3] = {0, 0, 0};    // lat rad, lon rad, alt m
  double saved_pos[3] = {0, 0, 0};
  double survey_sum[3] = {0, 0, 0};  // north m, east m, up m
  double fix_err[3] = {0, 0, 0};     // last fix's error, north, east, up m

  // Oscillator and environment.
  double ambient_wander = 0;  // degrees
  double temperature = 0;     // degrees C, board
  double free_offset = 0;     // ppb of the oscillator at 0 V
  double dac = 0;             // V
  double room_felt = 0;       // degrees C, the room as the board feels it through its enclosure
  double residual = 0;        // ppb, the oscillator's slowly wandering frequency noise
  double transient = 0;       // ns, the PPS phase against GPS time
  double measured = 0;        // ns, the loop's filtered measurement of that phase
  double dac_int = 0;         // V, the loop's integrator: the voltage that holds the frequency
  double freq = 0;            // ppb, oscillator offset now
  double held_freq = 0;       // ppb, the offset at dac_int, without the loop's phase slew
  double osc_base = 0;        // ppb at 0 V and 40 degrees, fixed per unit

  // What the last report showed.
  float shown_pps = 0, shown_osc = 0, shown_temp = 0;

  // Faults in effect this second.
  bool mute = false;            // silence fault
  bool antenna_open = false;
  uint16_t fault_critical = 0;

  Sky sky;
  tsip::Framer framer;         // the host's command bytes
  std::vector<Heard> heard;    // commands received (the latest 4096)
  uint64_t commands = 0, refused = 0;

  std::vector<uint8_t> out;    // bytes to send
};

// Powers the receiver up; the first tick reports the second `start` (UTC).
void receiver_init(Receiver& r, const Settings& settings, int64_t start_utc);

// One second: the receiver's life goes on and it sends its timing reports.
void receiver_tick(Receiver& r);

// Bytes from the host: commands are obeyed and answered at once.
void receiver_receive(Receiver& r, const uint8_t* data, size_t n);

// The disciplining texts as the receiver's codes.
uint8_t disc_mode(const Receiver& r);
uint8_t disc_activity(const Receiver& r);
uint8_t receiver_mode(const Receiver& r);
uint8_t gps_status(const Receiver& r);
uint16_t minor_alarms(const Receiver& r);
uint16_t critical_alarms(const Receiver& r);
double utc_seconds(const Receiver& r);  // of the current second, s since 1970

}  // namespace vdoc::sim
