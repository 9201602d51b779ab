/*
 * Gathers the receiver's state, satellites, stability tables and run counters into one
 * StatusSnapshot and publishes it as a shared constant object. start_status_snapshots comes first:
 * it sets the labels, turns snapshots on and publishes the first one. After that, the calls made
 * after a packet and when idle build a new snapshot and compare it with status_builder.last_built,
 * so that unchanged states are not published again. The same state holds the flags that tell
 * whether status and satellite data have been seen. Pictures of the screen are served separately,
 * on request.
 */
#include "core/status_builder.h"

#include "reports/panels.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "adev/adev_q.h"
#include "adev/stab_live_run.h"
#include "core/main_loop.h"
#include "core/no_data.h"
#include "state/receiver_link.h"
#include "core/options.h"
#include "core/pictures.h"
#include "core/status_builder_history.h"
#include "display/code_text_tables.h"
#include "log/log.h"
#include "platform/console.h"
#include "platform/hook_runner.h"
#include "reports/decoders.h"
#include "reports/panels.h"
#include "reports/satellites.h"
#include "display/picture.h"
#include "serial/com.h"
#include "state/rcvr_identity.h"
#include "state/rcvr_status.h"
#include "state/satellites.h"
#include "state/screen_picture.h"
#include "state/status_builder_state.h"
#include "state/status_snapshot.h"
#include "tsip/reader.h"

namespace vdoc {

namespace {

// Text too long for the field is cut, and the result is terminated in either case.
void set_shown(ShownText& out, const std::string& text, uint8_t colour) {
  std::snprintf(out.text, sizeof out.text, "%s", text.c_str());
  out.colour = colour;
}

// A code's label in the panel's colour for it.
void shown_code(ShownText& out, const CodeTable& table, uint8_t code) {
  // A code with no row in the table has no colour of its own and takes the table's other_colour.
  const CodeText* e = find_code(table, code);
  set_shown(out, code_label(table, code), e ? e->colour : table.other_colour);
}

void copy_time(StatusSnapshot& s) {
  const RcvrStatus& r = rcvr_status;
  s.have_time = r.year != 0;  // an accepted primary report has a year of 2008 or later
  s.tow = r.tow;
  s.utc_offset = r.utc_offset;
  s.timing_flags = r.timing_flags;
  s.hours = r.hours;
  s.minutes = r.minutes;
  s.seconds = r.seconds;
  s.day = r.day;
  s.month = r.month;
  s.year = r.year;
}

// Writes one row per alarm line, not per alarm bit, since a line can stand for two bits. The
// caller must supply room for every line; nothing is checked here.
void copy_alarm_rows(ShownText* out, std::span<const AlarmLine> lines, uint16_t word) {
  for (const AlarmLine& line : lines) {
    const AlarmShown& shown = alarm_shown(line, word);
    set_shown(*out++, label_text(shown.panel), shown.colour);
  }
}

void copy_status(StatusSnapshot& s) {
  const RcvrStatus& r = rcvr_status;
  // Tells a reader whether the values below come from a report or are still the start values.
  s.have_status = status_builder.status_seen;
  s.rcvr_mode = r.rcvr_mode;
  s.disc_mode = r.disc_mode;
  s.gps_status = r.gps_status;
  s.disc_activity = r.disc_activity;
  shown_code(s.rcvr_mode_text, rcvr_mode_texts, r.rcvr_mode);
  shown_code(s.disc_mode_text, disc_mode_texts, r.disc_mode);
  shown_code(s.gps_status_text, gps_status_texts, r.gps_status);
  shown_code(s.disc_activity_text, disc_activity_texts, r.disc_activity);
  s.survey_progress = r.survey_progress;
  s.holdover_secs = r.holdover_secs;
  s.critical_alarms = r.critical_alarms;
  s.minor_alarms = r.minor_alarms;
  // These keep copy_alarm_rows inside its arrays: adding an alarm line without enlarging the
  // snapshot fails to compile.
  static_assert(std::size(critical_alarm_lines) == SNAPSHOT_CRITICAL_ROWS);
  static_assert(std::size(minor_alarm_lines) == SNAPSHOT_MINOR_ROWS);
  copy_alarm_rows(s.critical_rows, critical_alarm_lines, r.critical_alarms);
  copy_alarm_rows(s.minor_rows, minor_alarm_lines, r.minor_alarms);
  s.pps_offset = r.pps_offset;
  s.osc_offset = r.osc_offset;
  s.dac_voltage = r.dac_voltage;
  s.temperature = r.temperature;
  s.latitude = r.latitude;
  s.longitude = r.longitude;
  s.altitude = r.altitude;
  s.pps_output_on = r.pps_output_on;
  s.pps_edge = r.pps_edge;
  s.osc_edge = r.osc_edge;
  s.cable_delay = r.rcvr_cable_delay;
  s.survey_save = r.survey_save;
  s.survey_length = r.survey_length;
}

// The satellite panel's rows: listed satellites in PRN order, as many as
// the panel has rows.
void copy_satellites(StatusSnapshot& s) {
  s.have_sats = status_builder.sats_seen;
  s.sat_count = 0;
  s.sats_tracked = 0;
  s.sats_used = 0;
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    const SatInfo& info = satellites.sat_info[prn];
    if (info.listed != SAT_LISTED) continue;
    ++s.sats_tracked;
    // Goes on rather than leaving the loop, so that sats_tracked still counts satellites that get
    // no row. With 14 listed and 12 rows, sats_tracked is 14 and sat_count is 12.
    if (s.sat_count >= satellites.sat_rows || s.sat_count >= SNAPSHOT_MAX_SATS) continue;
    const ShownSat v = shown_sat(info);
    SnapshotSat& out = s.sats[s.sat_count++];
    out.prn = static_cast<uint8_t>(prn);
    out.used = info.fix_prn > 0;
    out.azimuth = static_cast<float>(v.azimuth);
    out.elevation = static_cast<float>(v.elevation);
    out.doppler = static_cast<float>(v.doppler);
    out.code_phase = static_cast<float>(v.code_phase);
    out.signal = static_cast<float>(v.signal);
    out.sat_bias = static_cast<float>(v.sat_bias);
    out.ura = static_cast<float>(v.ura);
    if (out.used) ++s.sats_used;
  }
  // The snapshot starts as a copy of the last one built, so rows beyond sat_count are blanked.
  // Otherwise a satellite that has gone would linger there and take part in the comparison.
  for (int i = s.sat_count; i < SNAPSHOT_MAX_SATS; ++i) s.sats[i] = SnapshotSat{};
  std::snprintf(s.signal_units, sizeof s.signal_units, "%s", label_text(satellites.signal_units).substr(0, 3).c_str());
}

// The table of the PPS data and that of the oscillator's, by their places:
// a table's kind is set only once it is first computed.
void copy_adev(SnapshotAdevTable& out, const AdevTable& t, bool pps) {
  out.pps = pps;
  out.oadev = t.type == ADEV_TYPE_OADEV;
  // Holds the row count between 0 and the snapshot's capacity, so the loop below reads no table
  // row outside it; the remaining rows are cleared.
  const int rows = t.rows < 0 ? 0 : (t.rows > SNAPSHOT_ADEV_ROWS ? SNAPSHOT_ADEV_ROWS : t.rows);
  out.rows = static_cast<uint8_t>(rows);
  for (int i = 0; i < SNAPSHOT_ADEV_ROWS; ++i)
    out.row[i] = i < rows ? SnapshotAdevRow{t.row[i].tau, t.row[i].value, t.row[i].terms} : SnapshotAdevRow{};
}

// A source's live stability tables, every kind kept live, in order.
void copy_stability(SnapshotStability& out, int source) {
  // Must start from empty: kinds and rows are counted up from here, and the values carried over
  // from the last build would make the new tables follow the old ones.
  out = SnapshotStability{};
  out.started = live_run.started;
  out.readings = live_run.readings;
  for (int k = 0; k < stab_kind_count && out.kinds < SNAPSHOT_STAB_KINDS; ++k) {
    const StabKind kind = static_cast<StabKind>(k);
    SnapshotStabTable& t = out.table[out.kinds++];
    std::snprintf(t.kind, sizeof t.kind, "%s", std::string(stab_kind_name(kind)).c_str());
    for (const StabPoint& p : live_stability_table(source, kind)) {
      if (t.rows == SNAPSHOT_STAB_TAUS) break;
      SnapshotStabRow& r = t.row[t.rows++];
      r.tau = static_cast<int32_t>(p.tau);
      r.terms = static_cast<int32_t>(p.n);
      r.deviation = p.sigma;
      // The noise exponent and the two bounds are given together or not at all. When one is
      // missing, all three keep their cleared values and bounded tells the reader to ignore them.
      r.bounded = p.alpha && p.min && p.max;
      if (r.bounded) {
        r.alpha = static_cast<int8_t>(*p.alpha);
        r.min = *p.min;
        r.max = *p.max;
      }
    }
  }
}

void copy_identity(StatusSnapshot& s) {
  const RcvrIdentity& id = rcvr_identity;
  s.have_versions = id.have_versions;
  const auto firmware = [](const FirmwareVersion& f) {
    // The year is held as an offset from 2000, so 14 becomes 2014.
    return SnapshotFirmware{f.major, f.minor, f.day, f.month, static_cast<uint16_t>(f.year + 2000)};
  };
  s.app = firmware(id.app);
  s.gps = firmware(id.gps);
  s.have_serial = id.have_serial;
  s.serial_prefix = id.serial_prefix;
  s.serial_number = id.serial;
}

// The counters read with load() can change in other threads during the copy. Each is read once and
// by itself, so together they need not describe a single instant.
void copy_run(StatusSnapshot& s) {
  s.packets = counters.packet_count;
  s.bad_packets = counters.bad_packet_count;
  s.log_write_errors = counters.log_write_errors;
  s.serial_reconnects = counters.com_reconnects.load();
  s.com_errors = counters.com_errors.load();
  s.math_errors = counters.math_errors.load();
  s.hook_failures = hook_failures();
  s.capture_write_errors = counters.capture_write_errors.load();
  s.bad_offsets = rcvr_status.bad_offsets;
  s.relay_clients_dropped = counters.relay_clients_dropped.load();
  s.relay_input_bytes = counters.relay_input_bytes.load();
  s.log_open = log_state.log_file != nullptr;
  s.log_failing = log_state.log_failing;
  std::snprintf(s.log_fail_reason, sizeof s.log_fail_reason, "%s", log_state.log_fail_reason);
  s.log_interval = options.log_interval;
  s.no_receiver_data = no_data_watch.no_receiver_data;
  s.receiver_link = receiver_link.load();
  // After the cut-offs (read above): a client counted as cut off has left the clients.
  s.relay_clients = counters.relay_clients_now.load();
  s.relay_refused = counters.relay_clients_refused.load();
}

// Works on a copy of the previous snapshot, so each part has to overwrite what it owns, including
// rows no longer in use. A new field that is not filled here would keep its old value. Stability
// source 0 is the PPS and 1 the oscillator.
void build(StatusSnapshot& s) {
  copy_time(s);
  copy_status(s);
  copy_satellites(s);
  copy_identity(s);
  copy_adev(s.pps_adev, adev_state.pps_adev_table, true);
  copy_adev(s.osc_adev, adev_state.osc_adev_table, false);
  s.adev_samples = adev_state.adev_q_count;
  copy_stability(s.pps_stability, 0);
  copy_stability(s.osc_stability, 1);
  copy_run(s);
  copy_osc_status(s.osc);
}

// The packet counters change with every packet; a packet that changes
// nothing else waits until the loop goes idle.
bool same_but_counts(StatusSnapshot a, const StatusSnapshot& b) {
  a.packets = b.packets;
  a.bad_packets = b.bad_packets;
  return a == b;
}

enum class When { CHANGED_BEYOND_COUNTS, CHANGED, ALWAYS };

// Publishes whatever was asked when there is no snapshot yet. A skipped build must leave
// last_built alone: its older packet counts are what lets the idle call still see a difference and
// send them.
void publish(When when) {
  StatusSnapshot next = status_builder.last_built;
  build(next);
  if (latest_status()) {
    if (when == When::CHANGED_BEYOND_COUNTS && same_but_counts(next, status_builder.last_built)) return;
    if (when == When::CHANGED && next == status_builder.last_built) return;
  }
  status_builder.last_built = next;
  // Each publication is a new object, so a reader still holding an earlier snapshot does not see
  // it change.
  publish_status(std::make_shared<const StatusSnapshot>(next));
}

std::vector<CodeLabel> code_labels(const CodeTable& table) {
  std::vector<CodeLabel> out;
  for (const CodeText& e : table.rows) out.push_back({e.code, label_text(e.panel), e.name});
  return out;
}

AlarmLabel alarm_label(const AlarmBit& a) { return {a.bit, label_text(a.set.panel), a.name}; }

// One label per alarm bit, with the text the panel shows when it is set.
std::vector<AlarmLabel> alarm_labels(std::span<const AlarmLine> lines) {
  std::vector<AlarmLabel> out;
  for (const AlarmLine& a : lines) {
    out.push_back(alarm_label(a.first));
    // A bit of 0 means that the line has no second alarm.
    if (a.second.bit != 0) out.push_back(alarm_label(a.second));
  }
  return out;
}

}  // namespace

// Has to run before the status server starts, so that labels and a first snapshot are there for
// its first reader.
void start_status_snapshots() {
  StatusBuilderState& b = status_builder;
  b.rcvr_mode_labels = code_labels(rcvr_mode_texts);
  b.disc_mode_labels = code_labels(disc_mode_texts);
  b.gps_status_labels = code_labels(gps_status_texts);
  b.disc_activity_labels = code_labels(disc_activity_texts);
  b.critical_labels = alarm_labels(critical_alarm_lines);
  b.minor_labels = alarm_labels(minor_alarm_lines);
  // This bit is labelled separately, after those taken from the panel's lines.
  b.minor_labels.push_back(alarm_label(minor_survey_bit));
  set_status_labels({b.rcvr_mode_labels, b.disc_mode_labels, b.gps_status_labels, b.disc_activity_labels,
                     b.critical_labels, b.minor_labels});
  // The waker only wakes the console; the drawing is left to serve_screen_picture.
  set_screen_picture_waker([] { console().wake(); });
  want_status_snapshots();
  note_status_start(monotonic_ns(), static_cast<int64_t>(std::time(nullptr)));
  publish(When::ALWAYS);
}

// The packet's time is noted even if the snapshot then turns out to be unchanged.
void status_after_packet() {
  if (!status_snapshots_wanted()) return;
  note_packet_time(monotonic_ns());
  publish(When::CHANGED_BEYOND_COUNTS);
}

// Sends what status_after_packet held back, so counts that changed alone go out here.
void status_when_idle() {
  if (status_snapshots_wanted()) publish(When::CHANGED);
}

// The flag and the pictures come before the test because neither depends on snapshots being
// wanted: /pic works without the status server. Only the history is limited to runs that want
// snapshots.
void status_after_supplemental() {
  status_builder.status_seen = true;
  pictures_after_second();
  if (!status_snapshots_wanted()) return;
  const RcvrStatus& r = rcvr_status;
  // The count comes from the last snapshot published, not from a fresh look at the satellites; -1
  // stands for no satellite data seen so far.
  const int sats_used = status_builder.sats_seen ? status_builder.last_built.sats_used : -1;
  add_history_report(r.pps_offset, r.osc_offset, r.dac_voltage, r.temperature, sats_used,
                     static_cast<int64_t>(std::time(nullptr)));
}

// Satellite data count as seen only if pkt_flags is 0 after decoding. Nothing here clears the flag
// again, so a later packet that fails leaves it set.
void decode_signal_levels_and_note() {
  decode_signal_levels();
  if (tsip_state.pkt_flags == 0) status_builder.sats_seen = true;
}

// Returns at once when no picture is wanted. Marked panels are drawn first, or the picture would
// show their old contents. Each request gets a new picture, which is handed over and not touched
// again here.
void serve_screen_picture() {
  if (!screen_picture_wanted()) return;
  draw_marked_panels();
  auto picture = std::make_shared<ScreenPicture>();
  render_screen_picture(*picture);
  publish_screen_picture(std::move(picture));
}

}  // namespace vdoc
