// The 0x8F timing configuration reports. Each is read whole into a report
// value first. The values of the PPS, 10 MHz, timing-mode, satellite-solution
// and self-survey reports are kept when the packet held them all (another
// receiver's longer layout still gives the fields this one knows: the SMT
// 360's self-survey report is four bytes longer), and drawing, which paints
// from the stored values, waits for a clean packet. The others are kept only
// from a clean packet.
#include "reports/timing_config.h"

#include <cmath>

#include "display/format_text.h"
#include "display/panel_text.h"
#include "display/video.h"
#include "reports/decoders.h"
#include "reports/disc_params.h"
#include "reports/identity.h"
#include "reports/osc_page.h"
#include "reports/panels.h"
#include "reports/report_fields.h"
#include "reports/satellites.h"
#include "state/rcvr_identity.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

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

MfgReport read_mfg_params(tsip::FieldReader& f) {
  MfgReport r;
  r.serial_prefix = f.i16();
  r.serial = f.u32();
  r.year = f.u8();
  r.month = f.u8();
  r.day = f.u8();
  r.hour = f.u8();
  f.skip(4 + 2);
  return r;
}

PpsReport read_pps_characteristics(tsip::FieldReader& f) {
  PpsReport r;
  r.output_on = f.u8();
  f.skip(1);
  r.edge = f.u8();
  r.cable_delay = f.f64();
  f.skip(4);
  return r;
}

SatSolutionsReport read_sat_solutions(tsip::FieldReader& f) {
  SatSolutionsReport r;
  r.format = f.u8();
  r.time = static_cast<float>(f.u32());
  if (!solutions_known(r)) return r;
  f.skip(r.format == 0 ? 8 : 4);  // two singles, or two words
  for (auto& sol : r.solutions) {
    sol.prn = f.u8();
    sol.bias = r.format == 0 ? f.f32() : static_cast<float>(f.i16() * 1e-10);
  }
  return r;
}

SurveyReport read_survey_params(tsip::FieldReader& f) {
  SurveyReport r;
  f.skip(1);
  r.save = f.u8();
  r.length = f.u32();
  f.skip(4);
  return r;
}

void decode_datum() { drop_report(42); }
void decode_production_params() { drop_report(18); }
void decode_dac_settings() { drop_report(18); }
void decode_broadcast_masks() { drop_report(4); }

void decode_mfg_params() {
  const MfgReport r = read_mfg_params(packet_fields());
  if (!packet_end_clean()) return;
  RcvrIdentity& id = rcvr_identity;
  id.have_serial = true;
  id.serial_prefix = r.serial_prefix;
  id.serial = r.serial;
  id.mfg_year = static_cast<uint16_t>(r.year + 2000);
  id.mfg_month = r.month;
  id.mfg_day = r.day;
  id.mfg_hour = r.hour;
  mark_panel(show_mfg_lines);
}

void decode_pps_characteristics() {
  const PpsReport r = read_pps_characteristics(packet_fields());
  check_packet_end();
  if (!packet_fields_whole()) return;
  rcvr_status.pps_output_on = r.output_on;
  rcvr_status.pps_edge = r.edge;
  rcvr_status.rcvr_cable_delay = r.cable_delay;
  if (tsip_state.pkt_flags == 0) mark_panel(show_pps_settings);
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
  const SatSolutionsReport r = read_sat_solutions(packet_fields());
  check_packet_end();
  if (!solutions_known(r) || !packet_fields_whole()) return;
  for (int prn = 1; prn <= MAX_PRN; ++prn) satellites.sat_info[prn].in_a7 = 0;
  for (const auto& sol : r.solutions) {
    SatInfo& s = sat_record(sol.prn);
    s.sat_bias = sol.bias;
    s.bias_time = r.time;
    s.in_a7 = 1;
  }
}

void decode_disc_params() {
  const DiscParamsReport r = read_disc_params(packet_fields());
  if (!packet_end_clean()) return;
  apply_disc_params(r);
  mark_panel(show_osc_page);
}

void decode_survey_params() {
  const SurveyReport r = read_survey_params(packet_fields());
  check_packet_end();
  if (!packet_fields_whole()) return;
  rcvr_status.survey_save = r.save;
  rcvr_status.survey_length = r.length;
}

}  // namespace vdoc
