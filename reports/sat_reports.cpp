// The satellite reports: each stores its fields in the PRN's record of
// sat_info as it reads them; after a clean packet the ones the panel shows
// count the used satellites again and redraw it.
#include <cstdlib>

#include "reports/decoders.h"
#include "reports/report_fields.h"
#include "reports/satellites.h"

namespace vdoc {

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308238;

void redraw_if_clean() {
  check_packet_end();
  if (pkt_flags != 0) return;
  count_used_sats();
  show_sat_table();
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

}  // namespace

void decode_signal_levels() {
  for (SatInfo& s : sat_info)
    if (s.listed == SAT_LISTED) s.listed = 0;
  const int count = read_byte();
  // A count beyond the packet stops at its end: what follows is not ours.
  for (int i = 0; i < count && !framing_seen(); ++i) {
    const int prn = read_byte();
    if (framing_seen()) break;
    const float level = read_float();
    if (framing_seen()) break;
    SatInfo& s = sat_record(prn);
    s.signal = level;
    s.listed = SAT_LISTED;
  }
  redraw_if_clean();
}

void decode_almanac_health() {
  for (int prn = 1; prn <= MAX_PRN; ++prn) sat_info[prn].health = read_byte();
  check_packet_end();
}

void decode_machine_code() {
  drop_report(3);
  if (pkt_flags == 0) select_12ch_layout();
}

void decode_last_fix() { drop_report(8); }

void decode_sat_system_data() {
  drop_bytes(3);  // operation, data type, PRN
  drop_counted(read_byte());
  check_packet_end();
}

void decode_sat_enable_health() {
  const uint8_t operation = read_byte();
  uint8_t SatInfo::*field = nullptr;
  for (const EnableOperation& op : enable_operations)
    if (op.code == operation) field = op.field;
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    const uint8_t flag = read_byte();
    if (field) sat_info[prn].*field = flag;
  }
  check_packet_end();
}

void decode_raw_measurement() {
  SatInfo& s = sat_record(read_byte());
  s.sample_len = read_float();
  s.signal = read_float();
  s.code_phase = read_float();
  s.doppler = read_float();
  s.meas_time = read_double();
  redraw_if_clean();
}

void decode_ephemeris_status() {
  SatInfo& s = sat_record(read_byte());
  s.eph_time = read_float();
  s.eph_health = read_byte();
  s.iode = read_byte();
  s.toe = read_float();
  s.fit_flag = read_byte();
  s.ura = read_float();
  check_packet_end();
}

void decode_tracking_status() {
  SatInfo& s = sat_record(read_byte());
  const uint8_t channel_code = read_byte();
  s.slot = channel_code & 7;
  s.channel = channel_code >> 3;
  s.acq_flag = read_byte();
  s.eph_flag = read_byte();
  s.signal = read_float();
  s.last_meas_time = read_float();
  s.elevation = to_single(read_single() * DEGREES_PER_RADIAN);
  s.azimuth = to_single(read_single() * DEGREES_PER_RADIAN);
  s.old_meas = read_byte();
  s.int_msec = read_byte();
  s.bad_data = read_byte();
  s.data_collect = read_byte();
  redraw_if_clean();
}

void decode_report_5f() {
  // Only sub-code 0x11 has a known layout; the end check skips any other.
  if (read_byte() == 0x11) drop_bytes(2);
  check_packet_end();
}

void decode_all_in_view() {
  const uint8_t mode = read_byte();
  drop_bytes(16);  // PDOP, HDOP, VDOP, TDOP
  for (int prn = 1; prn <= MAX_PRN; ++prn) sat_info[prn].fix_prn = 0;
  const int count = mode >> 4;
  for (int i = 0; i < count; ++i) {
    int v = static_cast<int8_t>(read_byte());
    if (framing_seen()) break;  // a count beyond the packet: the rest is not ours
    if (v > MAX_PRN || v < -MAX_PRN) v = 0;
    sat_info[std::abs(v)].fix_prn = static_cast<int16_t>(v);  // -PRN: listed, not used
  }
  redraw_if_clean();
}

}  // namespace vdoc
