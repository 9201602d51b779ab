// The satellite reports. Each is read whole into a report value and checked
// for its length and end before anything is kept; a clean one is then taken
// into the PRN's record of sat_info, and the ones the panel shows count the
// used satellites again and mark the panel.
#include <cstdlib>

#include "reports/panels.h"
#include "reports/decoders.h"
#include "reports/report_fields.h"
#include "reports/satellites.h"

namespace vdoc {

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308238;
// More pairs than any receiver tracks, and than a 0x47 payload of at most
// MAX_PAYLOAD bytes holds.
constexpr int MAX_LEVELS = 255;

void sats_changed() {
  count_used_sats();
  mark_panel(show_sat_table);
}

// 0x59 operations that carry a flag per PRN worth keeping.
struct EnableOperation {
  uint8_t code;
  uint8_t SatInfo::*field;
};

constexpr EnableOperation enable_operations[] = {
    {3, &SatInfo::disabled},
    {6, &SatInfo::health_ignored},
};

struct SignalLevels {
  int count = 0;
  struct {
    uint8_t prn;
    float level;
  } pairs[MAX_LEVELS];
};

SignalLevels read_signal_levels(tsip::FieldReader& f) {
  SignalLevels r;
  r.count = f.u8();
  for (int i = 0; i < r.count; ++i) {
    r.pairs[i].prn = f.u8();
    r.pairs[i].level = f.f32();
  }
  return r;
}

struct RawMeasurement {
  uint8_t prn;
  float sample_len, signal, code_phase, doppler;
  double meas_time;
};

RawMeasurement read_raw_measurement(tsip::FieldReader& f) {
  RawMeasurement r;
  r.prn = f.u8();
  r.sample_len = f.f32();
  r.signal = f.f32();
  r.code_phase = f.f32();
  r.doppler = f.f32();
  r.meas_time = f.f64();
  return r;
}

struct EphemerisStatus {
  uint8_t prn;
  float eph_time;
  uint8_t eph_health, iode;
  float toe;
  uint8_t fit_flag;
  float ura;
};

EphemerisStatus read_ephemeris_status(tsip::FieldReader& f) {
  EphemerisStatus r;
  r.prn = f.u8();
  r.eph_time = f.f32();
  r.eph_health = f.u8();
  r.iode = f.u8();
  r.toe = f.f32();
  r.fit_flag = f.u8();
  r.ura = f.f32();
  return r;
}

struct TrackingStatus {
  uint8_t prn, channel_code, acq_flag, eph_flag;
  float signal, last_meas_time;
  double elevation, azimuth;  // radians
  uint8_t old_meas, int_msec, bad_data, data_collect;
};

TrackingStatus read_tracking_status(tsip::FieldReader& f) {
  TrackingStatus r;
  r.prn = f.u8();
  r.channel_code = f.u8();
  r.acq_flag = f.u8();
  r.eph_flag = f.u8();
  r.signal = f.f32();
  r.last_meas_time = f.f32();
  r.elevation = f.f32();
  r.azimuth = f.f32();
  r.old_meas = f.u8();
  r.int_msec = f.u8();
  r.bad_data = f.u8();
  r.data_collect = f.u8();
  return r;
}

struct AllInView {
  int count = 0;
  int8_t prns[15];  // the mode byte's four bits
};

AllInView read_all_in_view(tsip::FieldReader& f) {
  AllInView r;
  r.count = f.u8() >> 4;
  f.skip(16);  // PDOP, HDOP, VDOP, TDOP
  for (int i = 0; i < r.count; ++i) r.prns[i] = f.i8();
  return r;
}

}  // namespace

void decode_signal_levels() {
  const SignalLevels r = read_signal_levels(packet_fields());
  if (!packet_end_clean()) return;
  for (SatInfo& s : satellites.sat_info)
    if (s.listed == SAT_LISTED) s.listed = 0;
  for (int i = 0; i < r.count; ++i) {
    SatInfo& s = sat_record(r.pairs[i].prn);
    s.signal = r.pairs[i].level;
    s.listed = SAT_LISTED;
  }
  sats_changed();
}

void decode_almanac_health() {
  tsip::FieldReader& f = packet_fields();
  uint8_t health[MAX_PRN + 1];
  for (int prn = 1; prn <= MAX_PRN; ++prn) health[prn] = f.u8();
  if (!packet_end_clean()) return;
  for (int prn = 1; prn <= MAX_PRN; ++prn) satellites.sat_info[prn].health = health[prn];
}

void decode_machine_code() {
  drop_report(3);
  if (tsip_state.pkt_flags == 0) select_12ch_layout();
}

void decode_last_fix() { drop_report(8); }

void decode_sat_system_data() {
  tsip::FieldReader& f = packet_fields();
  f.skip(3);  // operation, data type, PRN
  f.skip(f.u8());
  check_packet_end();
}

void decode_sat_enable_health() {
  tsip::FieldReader& f = packet_fields();
  const uint8_t operation = f.u8();
  uint8_t flags[MAX_PRN + 1];
  for (int prn = 1; prn <= MAX_PRN; ++prn) flags[prn] = f.u8();
  if (!packet_end_clean()) return;
  for (const EnableOperation& op : enable_operations)
    if (op.code == operation)
      for (int prn = 1; prn <= MAX_PRN; ++prn) satellites.sat_info[prn].*op.field = flags[prn];
}

void decode_raw_measurement() {
  const RawMeasurement r = read_raw_measurement(packet_fields());
  if (!packet_end_clean()) return;
  SatInfo& s = sat_record(r.prn);
  s.sample_len = r.sample_len;
  s.signal = r.signal;
  s.code_phase = r.code_phase;
  s.doppler = r.doppler;
  s.meas_time = r.meas_time;
  sats_changed();
}

void decode_ephemeris_status() {
  const EphemerisStatus r = read_ephemeris_status(packet_fields());
  if (!packet_end_clean()) return;
  SatInfo& s = sat_record(r.prn);
  s.eph_time = r.eph_time;
  s.eph_health = r.eph_health;
  s.iode = r.iode;
  s.toe = r.toe;
  s.fit_flag = r.fit_flag;
  s.ura = r.ura;
}

void decode_tracking_status() {
  const TrackingStatus r = read_tracking_status(packet_fields());
  if (!packet_end_clean()) return;
  SatInfo& s = sat_record(r.prn);
  s.slot = r.channel_code & 7;
  s.channel = r.channel_code >> 3;
  s.acq_flag = r.acq_flag;
  s.eph_flag = r.eph_flag;
  s.signal = r.signal;
  s.last_meas_time = r.last_meas_time;
  s.elevation = to_single(r.elevation * DEGREES_PER_RADIAN);
  s.azimuth = to_single(r.azimuth * DEGREES_PER_RADIAN);
  s.old_meas = r.old_meas;
  s.int_msec = r.int_msec;
  s.bad_data = r.bad_data;
  s.data_collect = r.data_collect;
  sats_changed();
}

void decode_report_5f() {
  // Only sub-code 0x11 has a known layout; the end check skips any other.
  tsip::FieldReader& f = packet_fields();
  if (f.u8() == 0x11) f.skip(2);
  check_packet_end();
}

void decode_all_in_view() {
  const AllInView r = read_all_in_view(packet_fields());
  if (!packet_end_clean()) return;
  for (int prn = 1; prn <= MAX_PRN; ++prn) satellites.sat_info[prn].fix_prn = 0;
  for (int i = 0; i < r.count; ++i) {
    int v = r.prns[i];
    if (v > MAX_PRN || v < -MAX_PRN) v = 0;
    satellites.sat_info[std::abs(v)].fix_prn = static_cast<int16_t>(v);  // -PRN: listed, not used
  }
  sats_changed();
}

}  // namespace vdoc
