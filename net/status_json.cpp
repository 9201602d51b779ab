#include "net/status_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "net/status_texts.h"

namespace vdoc {

namespace {

// Fields in the order they are listed here, for people reading it.
using json = nlohmann::ordered_json;

constexpr double PI = 3.14159265358979323846;

json number(float v) { return std::isfinite(v) ? json(shortest(v)) : json(nullptr); }

json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json shown(const ShownText& t, uint8_t code) {
  return {{"code", code}, {"text", t.text}, {"colour", colour_name(t.colour)}};
}

json alarm_rows(const ShownText* rows, int count, uint16_t word) {
  json list = json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"text", rows[i].text}, {"colour", colour_name(rows[i].colour)}});
  return {{"word", word}, {"rows", list}};
}

json time_part(const StatusSnapshot& s) {
  if (!s.have_time) return nullptr;
  return {{"hours", s.hours},
          {"minutes", s.minutes},
          {"seconds", s.seconds},
          {"day", s.day},
          {"month", s.month},
          {"year", s.year},
          {"time_of_week_s", s.tow},
          {"utc_offset_s", s.utc_offset == -32768 ? json(nullptr) : json(s.utc_offset)},
          {"utc", (s.timing_flags & 0x01) != 0},
          {"time_valid", (s.timing_flags & 0x04) == 0},
          {"utc_offset_valid", (s.timing_flags & 0x08) == 0},
          {"user_time", (s.timing_flags & 0x10) != 0}};
}

json status_part(const StatusSnapshot& s) {
  if (!s.have_status) return nullptr;
  return {{"receiver_mode", shown(s.rcvr_mode_text, s.rcvr_mode)},
          {"discipline_mode", shown(s.disc_mode_text, s.disc_mode)},
          {"gps_status", shown(s.gps_status_text, s.gps_status)},
          {"discipline_activity", shown(s.disc_activity_text, s.disc_activity)},
          {"holdover_s", s.holdover_secs},
          {"survey",
           {{"running", (s.minor_alarms & 0x0020) != 0},
            {"progress_percent", s.survey_progress},
            {"length_fixes", s.survey_length},
            {"save_position", s.survey_save != 0}}},
          {"pps_offset_ns", number(s.pps_offset)},
          {"osc_offset_ppb", number(s.osc_offset)},
          {"dac_volts", number(s.dac_voltage)},
          {"temperature_celsius", number(s.temperature)},
          {"position",
           {{"latitude_deg", number(s.latitude * 180 / PI)},
            {"longitude_deg", number(s.longitude * 180 / PI)},
            {"altitude_m", number(s.altitude)}}},
          {"critical_alarms", alarm_rows(s.critical_rows, SNAPSHOT_CRITICAL_ROWS, s.critical_alarms)},
          {"minor_alarms", alarm_rows(s.minor_rows, SNAPSHOT_MINOR_ROWS, s.minor_alarms)},
          {"pps_output_on", s.pps_output_on != 0},
          {"pps_edge", s.pps_edge == 0 ? "rising" : "falling"},
          {"osc_edge", s.osc_edge == 0 ? "rising" : "falling"},
          {"cable_delay_ns", number(s.cable_delay * 1e9)}};
}

json satellites_part(const StatusSnapshot& s) {
  if (!s.have_sats) return nullptr;
  json list = json::array();
  for (int i = 0; i < s.sat_count; ++i) {
    const SnapshotSat& v = s.sats[i];
    list.push_back({{"prn", v.prn},
                    {"used", v.used},
                    {"azimuth_deg", number(v.azimuth)},
                    {"elevation_deg", number(v.elevation)},
                    {"doppler_hz", number(v.doppler)},
                    {"code_phase", number(v.code_phase)},
                    {"signal", number(v.signal)},
                    {"sat_bias_s", number(v.sat_bias)},
                    {"ura_m", number(v.ura)}});
  }
  return {{"tracked", s.sats_tracked}, {"used", s.sats_used}, {"signal_units", s.signal_units}, {"list", list}};
}

json adev_table(const SnapshotAdevTable& t) {
  json rows = json::array();
  for (int i = 0; i < t.rows; ++i)
    rows.push_back({{"tau_s", t.row[i].tau}, {"deviation", number(t.row[i].value)}, {"terms", t.row[i].terms}});
  return {{"signal", t.pps ? "pps" : "osc"}, {"kind", t.oadev ? "oadev" : "adev"}, {"rows", rows}};
}

json stability_part(const SnapshotStability& st) {
  json tables = json::array();
  for (int k = 0; k < st.kinds; ++k) {
    const SnapshotStabTable& t = st.table[k];
    json rows = json::array();
    for (int i = 0; i < t.rows; ++i) {
      const SnapshotStabRow& r = t.row[i];
      rows.push_back({{"tau_s", r.tau},
                      {"terms", r.terms},
                      {"deviation", number(r.deviation)},
                      {"alpha", r.bounded ? json(r.alpha) : json(nullptr)},
                      {"min", r.bounded ? number(r.min) : json(nullptr)},
                      {"max", r.bounded ? number(r.max) : json(nullptr)}});
    }
    tables.push_back({{"kind", t.kind}, {"rows", rows}});
  }
  return {{"readings", st.readings}, {"tables", tables}};
}

json receiver_part(const StatusSnapshot& s) {
  json r = json::object();
  r["serial"] = s.have_serial ? json(serial_text(s)) : json(nullptr);
  const auto firmware = [&](const SnapshotFirmware& f) {
    return s.have_versions ? json{{"version", version_text(f)}, {"date", date_text(f)}} : json(nullptr);
  };
  r["app"] = firmware(s.app);
  r["gps"] = firmware(s.gps);
  return r;
}

}  // namespace

std::string status_json_text(const StatusSnapshot* s, int64_t last_packet_ns, int64_t now_ns) {
  json doc = json::object();
  doc["last_report_age_s"] =
      last_packet_ns != 0 ? json(static_cast<double>(now_ns - last_packet_ns) * 1e-9) : json(nullptr);
  if (!s) {
    doc["time"] = nullptr;
    doc["status"] = nullptr;
    return doc.dump();
  }
  doc["time"] = time_part(*s);
  doc["status"] = status_part(*s);
  doc["satellites"] = satellites_part(*s);
  doc["receiver"] = receiver_part(*s);
  doc["adev"] = {{"samples", s->adev_samples}, {"tables", {adev_table(s->pps_adev), adev_table(s->osc_adev)}}};
  doc["stability"] = {{"pps", stability_part(s->pps_stability)}, {"osc", stability_part(s->osc_stability)}};
  doc["counts"] = {{"packets", s->packets},
                   {"bad_packets", s->bad_packets},
                   {"log_write_errors", s->log_write_errors},
                   {"serial_reconnects", s->serial_reconnects},
                   {"com_errors", s->com_errors},
                   {"math_errors", s->math_errors}};
  doc["log"] = {{"open", s->log_open}, {"interval_s", s->log_interval}};
  doc["no_data"] = s->no_receiver_data;
  doc["log_error"] = s->log_failing ? json(s->log_fail_reason) : json(nullptr);
  // Texts from the receiver may hold any byte: replace what is not UTF-8.
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vdoc
