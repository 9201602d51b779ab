/*
 * Turns a status snapshot into the JSON document that the status server gives out.
 * status_json_document puts the document together from one function per part, and those share the
 * small helpers at the top for rounding, names and UTC times. A value that is not known or not
 * finite goes out as null, so readers must expect null in most places. The text form is made by
 * status_json_text, while the event stream takes the document itself and compares it with the one
 * it sent before, so renaming or moving a member changes both outputs.
 */
#include "net/status_json.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "net/status_json_document.h"
#include "net/status_names.h"
#include "net/status_osc.h"
#include "net/status_texts.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/receiver_link.h"
#include "state/status_history.h"

namespace vdoc {

namespace {

constexpr double PI = 3.14159265358979323846;

// A number with the decimals that carry meaning for it.
json decimals(double v, int places) {
  // JSON has no NaN or infinity, so these become null. Otherwise 12.3456 with 2 places is scaled
  // to 1234.56, rounded to 1235 and divided back to 12.35.
  if (!std::isfinite(v)) return nullptr;
  const double scale = std::pow(10.0, places);
  return std::round(v * scale) / scale;
}

json number(float v) { return std::isfinite(v) ? json(shortest(v)) : json(nullptr); }

// The text and colour come ready from the snapshot; only the name is looked up here, from the
// code.
json shown(const ShownText& t, std::span<const CodeLabel> names, uint8_t code) {
  return {{"code", code}, {"name", code_name(names, code)}, {"text", t.text}, {"colour", colour_name(t.colour)}};
}

// Each label gives a true or false member, set or not, so the members stay the same from one
// document to the next. The raw word goes along and still shows bits that have no label.
json alarm_flags(std::span<const AlarmLabel> bits, uint16_t word) {
  json out = {{"word", word}};
  for (const AlarmLabel& a : bits) out[a.name] = (word & a.bit) != 0;
  return out;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last. 1970-01-01 becomes year 1969, era 4, year 369 of the era, day 306 of the year;
  // that is day 135080 of the era, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Without millis the text has no fraction; 0 or more adds three digits, so the default of -1 must
// stay negative.
std::string iso_utc(int64_t unix_s, int millis = -1) {
  // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, where plain division
  // would give day 0 and a negative second.
  const int64_t days = unix_s >= 0 ? unix_s / 86400 : (unix_s - 86399) / 86400;
  const int64_t secs = unix_s - days * 86400;
  // civil_from_days
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days counted so far in the 400-year era, so that dividing by 365 gives the
  // year of the era, 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March = 0 here, so 10 and 11 are January and February; they get the year
  // added back below that days_from_civil takes off.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
  char text[96];
  if (millis >= 0)
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ", y, m, d, static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60), millis);
  else
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", y, m, d, static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return text;
}

// The receiver's clock in UTC: its own when it counts UTC, else GPS time
// less the UTC offset; null while that offset is not known.
json receiver_utc(const StatusSnapshot& s) {
  // A date that is not set or out of range gives null here, before the day arithmetic, which
  // checks nothing itself.
  if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31) return nullptr;
  int64_t t = days_from_civil(s.year, s.month, s.day) * 86400 + s.hours * 3600 + s.minutes * 60 + s.seconds;
  if ((s.timing_flags & 0x01) == 0) {
    // An offset of -32768 stands for none received, and flag 0x08 marks one that is not valid;
    // without an offset GPS time cannot be turned into UTC.
    if (s.utc_offset == -32768 || (s.timing_flags & 0x08) != 0) return nullptr;
    // Done on the count of seconds so that it carries into the date: 00:00:05 with an offset of 18
    // becomes 23:59:47 of the day before.
    t -= s.utc_offset;
  }
  return iso_utc(t);
}

json time_part(const StatusSnapshot& s) {
  if (!s.have_time) return nullptr;
  // Flags 0x04 and 0x08 mean "not valid" when set, hence the inverted tests. An offset marked not
  // valid still goes out as a number, with utc_offset_valid false; only -32768 becomes null.
  return {{"utc", receiver_utc(s)},
          {"hours", s.hours},
          {"minutes", s.minutes},
          {"seconds", s.seconds},
          {"day", s.day},
          {"month", s.month},
          {"year", s.year},
          {"time_of_week_s", s.tow},
          {"utc_offset_s", s.utc_offset == -32768 ? json(nullptr) : json(s.utc_offset)},
          {"utc_time_scale", (s.timing_flags & 0x01) != 0},
          {"time_valid", (s.timing_flags & 0x04) == 0},
          {"utc_offset_valid", (s.timing_flags & 0x08) == 0},
          {"user_time", (s.timing_flags & 0x10) != 0}};
}

// The alarms that are set, critical first, with the texts the panel shows;
// a running survey is listed but wants no attention.
json active_alarms(const StatusSnapshot& s, const StatusLabels& labels) {
  // Stays an empty array, not null, when no alarm is set. A set bit without a label is not listed;
  // it shows only in the raw word of alarm_flags.
  json list = json::array();
  const auto add = [&](std::span<const AlarmLabel> bits, uint16_t word, const char* severity) {
    for (const AlarmLabel& a : bits)
      if (word & a.bit)
        list.push_back({{"name", a.name}, {"text", a.text}, {"severity", severity}, {"attention", a.name != SURVEY_ALARM}});
  };
  add(labels.critical_alarms, s.critical_alarms, "critical");
  add(labels.minor_alarms, s.minor_alarms, "minor");
  return list;
}

json position(const StatusSnapshot& s) {
  // The receiver sends zeros until it has a fix.
  if (s.latitude == 0 && s.longitude == 0 && s.altitude == 0) return nullptr;
  // The snapshot holds radians. Seven decimals of a degree are about a centimetre on the ground,
  // in line with the two decimals of the altitude.
  return {{"latitude_deg", decimals(s.latitude * 180 / PI, 7)},
          {"longitude_deg", decimals(s.longitude * 180 / PI, 7)},
          {"altitude_m", decimals(s.altitude, 2)}};
}

json status_part(const StatusSnapshot& s) {
  if (!s.have_status) return nullptr;
  const StatusLabels& labels = status_labels();
  // The survey has no flag of its own in the snapshot: whether it runs is read from bit 0x0020 of
  // the minor alarms. The cable delay is kept in seconds and shown in nanoseconds, so 5e-8 goes
  // out as 50.
  return {{"receiver_mode", shown(s.rcvr_mode_text, labels.rcvr_modes, s.rcvr_mode)},
          {"discipline_mode", shown(s.disc_mode_text, labels.disc_modes, s.disc_mode)},
          {"gps_status", shown(s.gps_status_text, labels.gps_status, s.gps_status)},
          {"discipline_activity", shown(s.disc_activity_text, labels.disc_activity, s.disc_activity)},
          {"locked", phase_locked(s.disc_mode, s.disc_activity)},
          {"holdover", in_holdover(s.disc_mode)},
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
          {"position", position(s)},
          {"critical_alarms", alarm_flags(labels.critical_alarms, s.critical_alarms)},
          {"minor_alarms", alarm_flags(labels.minor_alarms, s.minor_alarms)},
          {"alarms", active_alarms(s, labels)},
          {"pps_output_on", s.pps_output_on != 0},
          {"pps_edge", s.pps_edge == 0 ? "rising" : "falling"},
          {"osc_edge", s.osc_edge == 0 ? "rising" : "falling"},
          {"cable_delay_ns", decimals(s.cable_delay * 1e9, 2)}};
}

json satellites_part(const StatusSnapshot& s) {
  if (!s.have_sats) return nullptr;
  json list = json::array();
  for (int i = 0; i < s.sat_count; ++i) {
    const SnapshotSat& v = s.sats[i];
    // The bias is in seconds and far below one, so it keeps significant digits: 1.234567e-8
    // becomes 1.235e-8, where fixed decimals would make it 0.
    list.push_back({{"prn", v.prn},
                    {"used", v.used},
                    {"azimuth_deg", decimals(v.azimuth, 1)},
                    {"elevation_deg", decimals(v.elevation, 1)},
                    {"doppler_hz", decimals(v.doppler, 2)},
                    {"code_phase", decimals(v.code_phase, 2)},
                    {"signal", decimals(v.signal, 1)},
                    {"sat_bias_s", significant(v.sat_bias, 4)},
                    {"ura_m", decimals(v.ura, 2)}});
  }
  // The two totals are the snapshot's own counts, not taken from the length of the list.
  return {{"tracked", s.sats_tracked}, {"used", s.sats_used}, {"signal_units", s.signal_units}, {"list", list}};
}

json adev_table(const SnapshotAdevTable& t) {
  json rows = json::array();
  for (int i = 0; i < t.rows; ++i)
    rows.push_back({{"tau_s", t.row[i].tau}, {"deviation", significant(t.row[i].value, 4)}, {"terms", t.row[i].terms}});
  return {{"signal", t.pps ? "pps" : "osc"}, {"kind", t.oadev ? "oadev" : "adev"}, {"rows", rows}};
}

json stability_part(const SnapshotStability& st) {
  json tables = json::array();
  for (int k = 0; k < st.kinds; ++k) {
    const SnapshotStabTable& t = st.table[k];
    json rows = json::array();
    for (int i = 0; i < t.rows; ++i) {
      const SnapshotStabRow& r = t.row[i];
      // The noise exponent and the bounds are given only for a row marked bounded; otherwise they
      // are null, while the deviation stands by itself.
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

// Unlike the other parts this is an object even when nothing is known; its members are null
// instead. One flag covers both firmware versions, so they appear together.
json receiver_part(const StatusSnapshot& s) {
  json r = json::object();
  r["serial"] = s.have_serial ? json(serial_text(s)) : json(nullptr);
  const auto firmware = [&](const SnapshotFirmware& f) {
    return s.have_versions ? json{{"version", firmware_version_text(f)}, {"date", date_text(f)}} : json(nullptr);
  };
  r["app"] = firmware(s.app);
  r["gps"] = firmware(s.gps);
  return r;
}

json history_part() {
  // Holding the pointer keeps this copy of the history alive while its last point is read, even if
  // a newer one is published meanwhile.
  const std::shared_ptr<const HistorySnapshot> h = latest_history();
  if (!h || h->points.empty()) return {{"points", 0}, {"last", nullptr}};
  const HistoryPoint& p = h->points.back();
  // Rounded to the same digits as the columns of /history.json, so the last point reads the same
  // in both. A negative satellite count means unknown and becomes null.
  return {{"points", h->points.size()},
          {"last",
           {{"time", p.time},
            {"pps_offset_ns", significant(p.pps_offset, 5)},
            {"osc_offset_ppb", significant(p.osc_offset, 5)},
            {"dac_volts", significant(p.dac_voltage, 7)},
            {"temperature_celsius", significant(p.temperature, 5)},
            {"satellites_used", p.sats_used < 0 ? json(nullptr) : json(p.sats_used)}}}};
}

}  // namespace

json significant(double v, int digits) {
  if (!std::isfinite(v)) return nullptr;
  // Also turns negative zero into plain 0.0.
  if (v == 0) return 0.0;
  char text[40];
  // Rounding through decimal text works at any magnitude and gives the double nearest to the short
  // number, which then prints short: 0.00012345678 with 4 digits becomes 0.0001235.
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return std::strtod(text, nullptr);
}

// s may be null, before there is a snapshot. Both times must come from the same monotonic clock,
// since their difference is the age of the last report; a last_packet_ns of 0 means no packet yet.
json status_json_document(const StatusSnapshot* s, int64_t last_packet_ns, int64_t now_ns) {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall).count();
  json doc = json::object();
  doc["version"] = STATUS_JSON_VERSION;
  doc["program"] = json{{"name", "vdoc"}, {"version", std::string(version_text)}};
  doc["time"] = iso_utc(ms / 1000, static_cast<int>(ms % 1000));
  doc["last_report_age_s"] =
      last_packet_ns != 0 ? decimals(static_cast<double>(now_ns - last_packet_ns) * 1e-9, 2) : json(nullptr);
  // The receiver counts as up only with a snapshot, a packet received and no loss of data noted.
  // no_data below is not simply the opposite: without a snapshot both are false.
  const bool no_data = !s || s->no_receiver_data || last_packet_ns == 0;
  doc["receiver_up"] = !no_data;
  doc["no_data"] = s ? s->no_receiver_data : false;
  if (!s) {
    // Only these parts are present as null without a snapshot; the members set further down, such
    // as adev, counts and history, are then absent.
    for (const char* part : {"receiver_time", "status", "satellites", "receiver"}) doc[part] = nullptr;
    return doc;
  }
  doc["receiver_time"] = time_part(*s);
  doc["status"] = status_part(*s);
  doc["satellites"] = satellites_part(*s);
  doc["receiver"] = receiver_part(*s);
  // The inner braces hold two objects rather than a name and a value, so the JSON library makes an
  // array of them, PPS first.
  doc["adev"] = {{"samples", s->adev_samples}, {"tables", {adev_table(s->pps_adev), adev_table(s->osc_adev)}}};
  doc["stability"] = {{"pps", stability_part(s->pps_stability)}, {"osc", stability_part(s->osc_stability)}};
  doc["counts"] = {{"packets", s->packets},
                   {"bad_packets", s->bad_packets},
                   {"log_write_errors", s->log_write_errors},
                   {"serial_reconnects", s->serial_reconnects},
                   {"com_errors", s->com_errors},
                   {"math_errors", s->math_errors},
                   {"bad_offsets", s->bad_offsets},
                   {"capture_write_errors", s->capture_write_errors},
                   {"hook_failures", s->hook_failures},
                   {"relay_clients_dropped", s->relay_clients_dropped},
                   {"relay_input_bytes", s->relay_input_bytes}};
  doc["log"] = {{"open", s->log_open}, {"interval_s", s->log_interval}};
  doc["receiver_link"] = receiver_link_name(s->receiver_link);
  // cut_off and discarded_bytes are the same fields that counts gives as relay_clients_dropped and
  // relay_input_bytes.
  doc["relay"] = {{"clients", s->relay_clients},
                  {"cut_off", s->relay_clients_dropped},
                  {"refused", s->relay_refused},
                  {"discarded_bytes", s->relay_input_bytes}};
  doc["log_error"] = s->log_failing ? json(s->log_fail_reason) : json(nullptr);
  doc["oscillator"] = osc_status_json(s->osc);
  // Read from the latest published history, not from s, so it can be newer than the rest of the
  // document.
  doc["history"] = history_part();
  return doc;
}

// Without the replace handler dump would throw on a byte that is not valid UTF-8, and one damaged
// text would cost the whole answer.
std::string status_json_text(const StatusSnapshot* s, int64_t last_packet_ns, int64_t now_ns) {
  // Texts from the receiver may hold any byte: replace what is not UTF-8.
  return status_json_document(s, last_packet_ns, now_ns).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vdoc
