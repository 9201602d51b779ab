// The status snapshot: one consistent, immutable copy of what a remote
// viewer needs, built and published by the program thread and read by any
// other thread (status server, relay); the lock between them is held only
// to copy the pointer, never over a reader's work.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "state/osc_snapshot.h"

namespace vdoc {

constexpr int SNAPSHOT_MAX_SATS = 32;
constexpr int SNAPSHOT_ADEV_ROWS = 20;
constexpr int SNAPSHOT_CRITICAL_ROWS = 5;
constexpr int SNAPSHOT_MINOR_ROWS = 10;

// A text as a panel shows it (blanks trimmed) with its palette colour.
struct ShownText {
  char text[24] = "";
  uint8_t colour = 7;

  bool operator==(const ShownText&) const = default;
};

// One row of the satellite panel, with the values as the panel shows them
// (0 where the stored value is not a number or out of the panel's range).
struct SnapshotSat {
  uint8_t prn = 0;
  bool used = false;       // used in the fix (green row)
  float azimuth = 0;       // degrees
  float elevation = 0;     // degrees
  float doppler = 0;       // Hz
  float code_phase = 0;    // the CARRIER column
  float signal = 0;        // in signal_units
  float sat_bias = 0;      // s
  float ura = 0;           // m

  bool operator==(const SnapshotSat&) const = default;
};

struct SnapshotAdevRow {
  int32_t tau = 0;    // s
  float value = 0;    // deviation, dimensionless
  int32_t terms = 0;  // second differences summed

  bool operator==(const SnapshotAdevRow&) const = default;
};

struct SnapshotAdevTable {
  bool pps = false;   // PPS data, else the oscillator's
  bool oadev = false; // overlapping ADEV, else plain ADEV
  uint8_t rows = 0;
  SnapshotAdevRow row[SNAPSHOT_ADEV_ROWS];

  bool operator==(const SnapshotAdevTable&) const = default;
};

// The live stability statistics of one source: every kind kept live, octave taus.
constexpr int SNAPSHOT_STAB_KINDS = 9;
constexpr int SNAPSHOT_STAB_TAUS = 18;

struct SnapshotStabRow {
  int32_t tau = 0;        // s
  int32_t terms = 0;
  double deviation = 0;   // dimensionless; s for TDEV, MTIE and TIE rms
  bool bounded = false;   // alpha and the bounds are known
  int8_t alpha = 0;       // dominant power-law noise
  double min = 0, max = 0;  // 68.3 % bounds

  bool operator==(const SnapshotStabRow&) const = default;
};

struct SnapshotStabTable {
  char kind[8] = "";  // adev, oadev, mdev, tdev, hdev, ohdev, totdev, mtie, tierms
  uint8_t rows = 0;
  SnapshotStabRow row[SNAPSHOT_STAB_TAUS];

  bool operator==(const SnapshotStabTable&) const = default;
};

struct SnapshotStability {
  bool started = false;
  int64_t readings = 0;  // since the start or restart
  uint8_t kinds = 0;
  SnapshotStabTable table[SNAPSHOT_STAB_KINDS];

  bool operator==(const SnapshotStability&) const = default;
};

struct SnapshotFirmware {
  uint8_t major = 0, minor = 0;
  uint8_t day = 0, month = 0;
  uint16_t year = 0;

  bool operator==(const SnapshotFirmware&) const = default;
};

struct StatusSnapshot {
  // Primary timing report; have_time once one was accepted.
  bool have_time = false;
  uint32_t tow = 0;             // GPS time of week, s
  int16_t utc_offset = -32768;  // s; -32768 until received
  uint8_t timing_flags = 0;     // bit 0 UTC, bit 2 no time, bit 3 no UTC offset, bit 4 user time
  uint8_t hours = 0, minutes = 0, seconds = 0, day = 0, month = 0;
  uint16_t year = 0;

  // Supplemental timing report; have_status once one was accepted.
  bool have_status = false;
  uint8_t rcvr_mode = 0, disc_mode = 0, gps_status = 0, disc_activity = 0;
  ShownText rcvr_mode_text, disc_mode_text, gps_status_text, disc_activity_text;
  uint8_t survey_progress = 0;  // percent
  uint32_t holdover_secs = 0;   // s
  uint16_t critical_alarms = 0, minor_alarms = 0;
  ShownText critical_rows[SNAPSHOT_CRITICAL_ROWS];  // the alarm column's rows
  ShownText minor_rows[SNAPSHOT_MINOR_ROWS];
  float pps_offset = 0;   // ns
  float osc_offset = 0;   // ppb
  float dac_voltage = 0;  // V
  float temperature = 0;  // degrees C
  double latitude = 0, longitude = 0;  // radians
  double altitude = 0;                 // m

  // Timing configuration.
  uint8_t pps_output_on = 0, pps_edge = 0, osc_edge = 0;
  double cable_delay = 0;       // s, as the receiver reports it
  uint8_t survey_save = 0;
  uint32_t survey_length = 0;   // fixes

  // Satellite panel: its rows in PRN order, and the counts it shows;
  // have_sats once a signal-level report (the list of satellites) came.
  bool have_sats = false;
  uint8_t sat_count = 0;        // rows in sats
  uint8_t sats_tracked = 0;     // satellites listed by the receiver
  uint8_t sats_used = 0;        // satellites used in the fix
  char signal_units[4] = "";
  SnapshotSat sats[SNAPSHOT_MAX_SATS];

  // Identity.
  bool have_versions = false;
  SnapshotFirmware app, gps;
  bool have_serial = false;
  int32_t serial_prefix = 0;
  uint32_t serial_number = 0;

  // The stability tables as the screen shows them (no rows until computed).
  SnapshotAdevTable pps_adev, osc_adev;
  int32_t adev_samples = 0;
  SnapshotStability pps_stability, osc_stability;

  // Counters of the run.
  uint32_t packets = 0, bad_packets = 0;
  uint32_t log_write_errors = 0, serial_reconnects = 0;
  uint32_t com_errors = 0, math_errors = 0;
  uint32_t hook_failures = 0, capture_write_errors = 0, bad_offsets = 0;
  uint32_t relay_clients_dropped = 0;  // cut off for falling behind
  uint64_t relay_input_bytes = 0;      // what clients sent, read and dropped

  // The log.
  bool log_open = false;
  uint16_t log_interval = 1;   // s between data rows
  bool log_failing = false;    // the log cannot be written now
  char log_fail_reason[128] = "";
  bool no_receiver_data = false;  // 5 s passed without a packet
  uint8_t receiver_link = 0;      // ReceiverLink: up, down, or connected to the server without receiver data

  // The relay.
  uint32_t relay_clients = 0, relay_refused = 0;

  OscSnapshot osc;  // the disciplining parameters, the oscillator's estimates, a holdover

  bool operator==(const StatusSnapshot&) const = default;
};

// Makes s the newest snapshot. Program thread only.
void publish_status(std::shared_ptr<const StatusSnapshot> s);
// The newest snapshot, or null before the first. Any thread.
std::shared_ptr<const StatusSnapshot> latest_status();

// Publishing costs nothing until a reader asks for it (the status server,
// the relay, a test); the program thread then publishes after each packet
// that changes what a snapshot holds.
void want_status_snapshots();
bool status_snapshots_wanted();

// Monotonic time of the last packet started, ns (0: none yet); kept apart
// from the snapshot so that a report that changes nothing else costs no
// publication.
void note_packet_time(int64_t ns);
int64_t status_last_packet_ns();
int64_t monotonic_ns();

// When the snapshots began (monotonic ns and Unix s): the age of a line
// that never spoke counts from here, and it stands for the process start.
void note_status_start(int64_t monotonic, int64_t unix_s);
int64_t status_start_ns();
int64_t status_start_unix();

// Every code or alarm bit a panel can show, with its text and its stable
// snake_case name: the states a remote viewer may list. Set once before any
// reader starts.
struct CodeLabel {
  uint8_t code;
  std::string text;
  std::string name;
};
struct AlarmLabel {
  uint16_t bit;
  std::string text;
  std::string name;
};
struct StatusLabels {
  std::span<const CodeLabel> rcvr_modes, disc_modes, gps_status, disc_activity;
  std::span<const AlarmLabel> critical_alarms, minor_alarms;
};
void set_status_labels(const StatusLabels& labels);
const StatusLabels& status_labels();

// Forgets every snapshot, label and request (a fresh program state).
void reset_status_snapshot();

}  // namespace vdoc
