// The 0x8F timing configuration reports. Each is read whole first; its
// values are kept when the packet held them all (another receiver's longer
// layout still gives the fields this one knows), and drawing, which paints
// from the stored values, waits for a clean packet.
#include <cmath>
#include <iterator>

#include "display/panel_text.h"
#include "display/video.h"
#include "reports/panels.h"
#include "reports/decoders.h"
#include "reports/disc_params.h"
#include "display/format_text.h"
#include "reports/identity.h"
#include "reports/report_fields.h"
#include "reports/satellites.h"
#include "state/rcvr_identity.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

constexpr int SOLUTIONS = 8;  // satellites in one 0xA7 report

// "%11.6f" holds 4 integer digits; a delay beyond them (or NaN) is shown as 0.
double shown_delay_ns(double seconds) {
  const double ns = seconds / 1e-9;
  return std::fabs(ns) < 10000.0 ? ns : 0.0;
}

// The PPS output switch beside the alarms and the cable delay under the
// measurements, from rcvr_status.
void show_pps_settings() {
  if (rcvr_status.pps_output_on)
    draw_text(17, 66, GREEN, "PPS: ON ");
  else
    draw_text(17, 66, YELLOW, "PPS: OFF ");
  char text[48];
  format_textf(text, sizeof text, "Dly:%s ns",
               fitted_number(shown_delay_ns(rcvr_status.rcvr_cable_delay), 11, 6).c_str());
  draw_text(5, 15, GREY, text);
}

}  // namespace

void decode_datum() { drop_report(42); }
void decode_production_params() { drop_report(18); }
void decode_dac_settings() { drop_report(18); }
void decode_broadcast_masks() { drop_report(4); }

// Read into a copy that replaces rcvr_identity only when the packet is clean.
void decode_mfg_params() {
  RcvrIdentity id = rcvr_identity;
  id.serial_prefix = static_cast<int16_t>(read_word());
  id.serial = read_long();
  id.mfg_year = static_cast<uint16_t>(read_byte() + 2000);
  id.mfg_month = read_byte();
  id.mfg_day = read_byte();
  id.mfg_hour = read_byte();
  drop_bytes(6);
  check_packet_end();
  if (pkt_flags != 0) return;
  id.have_serial = true;
  rcvr_identity = id;
  mark_panel(show_mfg_lines);
}

void decode_pps_characteristics() {
  tsip::FieldReader& f = packet_fields();
  const uint8_t output_on = f.u8();
  f.skip(1);
  const uint8_t edge = f.u8();
  const double cable_delay = f.f64();  // s
  f.skip(4);
  check_packet_end();
  if (!packet_fields_whole()) return;
  rcvr_status.pps_output_on = output_on;
  rcvr_status.pps_edge = edge;
  rcvr_status.rcvr_cable_delay = cable_delay;
  if (pkt_flags == 0) mark_panel(show_pps_settings);
}

void decode_osc_sense() {
  const uint8_t edge = packet_fields().u8();
  check_packet_end();
  if (packet_fields_whole()) rcvr_status.osc_edge = edge;
}

void decode_timing_mode() {
  const uint8_t mode = packet_fields().u8();
  check_packet_end();
  if (packet_fields_whole()) rcvr_status.timing_mode = mode;
}

void decode_sat_solutions() {
  tsip::FieldReader& f = packet_fields();
  const uint8_t format = f.u8();
  const float time = static_cast<float>(f.u32());
  if (format == 0) {
    f.skip(8);  // two singles
  } else if (format == 1) {
    f.skip(4);  // two words
  } else {
    check_packet_end();  // an unknown layout: nothing is stored
    return;
  }
  struct {
    uint8_t prn;
    float bias;  // s
  } solutions[SOLUTIONS];
  for (auto& sol : solutions) {
    sol.prn = f.u8();
    sol.bias = format == 0 ? f.f32() : static_cast<float>(f.i16() * 1e-10);
  }
  check_packet_end();
  if (!packet_fields_whole()) return;
  for (int prn = 1; prn <= MAX_PRN; ++prn) sat_info[prn].in_a7 = 0;
  for (const auto& sol : solutions) {
    SatInfo& s = sat_record(sol.prn);
    s.sat_bias = sol.bias;
    s.bias_time = time;
    s.in_a7 = 1;
  }
}

void decode_disc_params() {
  uint8_t payload[1 + 4 * DISC_MAX_FIELDS];
  payload[0] = read_byte();
  const size_t length = 1 + 4 * static_cast<size_t>(disc_param_singles(payload[0]));
  for (size_t i = 1; i < length; ++i) payload[i] = read_byte();
  check_packet_end();
  if (pkt_flags != 0) return;
  if (const auto report = parse_disc_params({payload, length})) apply_disc_params(*report);
}

void decode_survey_params() {
  tsip::FieldReader& f = packet_fields();
  f.skip(1);
  const uint8_t save = f.u8();
  const uint32_t length = f.u32();  // fixes
  f.skip(4);
  check_packet_end();
  if (!packet_fields_whole()) return;
  rcvr_status.survey_save = save;
  rcvr_status.survey_length = length;
}

}  // namespace vdoc
