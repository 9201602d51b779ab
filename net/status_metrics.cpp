/*
 * Turns a status snapshot into metrics text in two passes: the add functions collect families of
 * labelled series in a Families list, then exposition_text prints that list in the order it was
 * filled. Whether packets are arriving is settled once, in status_metrics_text, and handed to
 * add_status, which puts NaN for receiver readings that are not known. Counters and identity take
 * no part in that test. The oscillator's metrics skip the list and are appended as finished text
 * at the end, and the deviation families are added only when their tables have rows.
 */
#include "net/status_metrics.h"

#include "net/status_osc.h"
#include "state/receiver_link.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "net/status_names.h"
#include "net/status_texts.h"
#include "state/options.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

// NaN compares unequal even to itself, so append_value has to find it with isnan.
constexpr double UNKNOWN = std::numeric_limits<double>::quiet_NaN();

struct Series {
  Labels labels;
  double value = 0;
};

// The three pointers are kept as given, not copied, so the texts must outlive the printing; the
// string literals passed here do.
struct MetricFamily {
  const char* name;
  const char* help;
  const char* type;  // "gauge" or "counter"
  std::vector<Series> metric;
};

constexpr const char* GAUGE = "gauge";
constexpr const char* COUNTER = "counter";

struct Families {
  std::vector<MetricFamily> list;

  // The reference points into list, and the next add may move the vector's elements, so a family
  // has to be filled completely before another one is added.
  MetricFamily& add(const char* name, const char* help, const char* type) {
    list.push_back(MetricFamily{name, help, type, {}});
    return list.back();
  }
  void gauge(const char* name, const char* help, double value) { add(name, help, GAUGE).metric.push_back({{}, value}); }
  void counter(const char* name, const char* help, double value) {
    add(name, help, COUNTER).metric.push_back({{}, value});
  }

  // One series per named state, 1 for the current one; a current code
  // without a name gets a series of its own. All NaN while not known.
  void state_set(const char* name, const char* help, std::span<const CodeLabel> states, uint8_t code, bool known) {
    // The named states keep their series while nothing is known, so a silent receiver changes
    // their values to NaN but does not make them vanish.
    MetricFamily& f = add(name, help, GAUGE);
    bool named = false;
    for (const CodeLabel& n : states) {
      f.metric.push_back({{{"state", n.name}}, known ? (n.code == code ? 1.0 : 0.0) : UNKNOWN});
      named = named || n.code == code;
    }
    // Without this an unnamed code would show every state at 0. With code 0x4f not in states, the
    // named ones are 0 and state="code_4f" is 1. While not known, code may be left from before the
    // silence, so it adds nothing.
    if (known && !named) f.metric.push_back({{{"state", code_name(states, code)}}, 1});
  }

  void alarms(const char* name, const char* help, std::span<const AlarmLabel> bits, uint16_t word, bool known) {
    MetricFamily& f = add(name, help, GAUGE);
    // Each bit is tested by itself, so several alarms can be 1 together: word 0x0005 sets those of
    // bits 0x0001 and 0x0004. A bit set in word but not listed in bits gets no series.
    for (const AlarmLabel& a : bits)
      f.metric.push_back({{{"alarm", a.name}}, known ? ((word & a.bit) ? 1.0 : 0.0) : UNKNOWN});
  }
};

// A label value between its quotes: backslash, quote and newline escaped.
void append_label_value(std::string& out, const std::string& value) {
  // A bare quote would end the value early and a newline would split the series over two lines.
  // For example a"b is written as a\"b.
  for (const char c : value) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

// Seventeen significant digits at most, as %.16g gives them in the C locale.
void append_value(std::string& out, double value) {
  // NaN and the infinities are handled before to_chars, which would write nan and inf instead of
  // the spellings used here.
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "+Inf";
    return;
  }
  // The longest result is a sign, sixteen digits, a point and an exponent such as e-308, 23
  // characters, so the buffer cannot run out and r.ec needs no test. to_chars writes no
  // terminating zero, hence the append up to r.ptr.
  char buffer[32];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
  out.append(buffer, r.ptr);
}

// The text exposition format: a HELP and a TYPE line for each family, then
// one line for each of its series.
std::string exposition_text(const std::vector<MetricFamily>& families) {
  std::string out;
  for (const MetricFamily& f : families) {
    // The help text goes out unescaped, so it must hold no newline or backslash.
    out.append("# HELP ").append(f.name).append(" ").append(f.help).append("\n");
    out.append("# TYPE ").append(f.name).append(" ").append(f.type).append("\n");
    for (const Series& m : f.metric) {
      out += f.name;
      if (!m.labels.empty()) {
        out += '{';
        for (size_t i = 0; i < m.labels.size(); ++i) {
          if (i > 0) out += ',';
          out.append(m.labels[i].first).append("=\"");
          append_label_value(out, m.labels[i].second);
          out += '"';
        }
        out += '}';
      }
      out += ' ';
      append_value(out, m.value);
      out += '\n';
    }
  }
  return out;
}

// The source label comes from the table's own pps flag; it keeps the series of two tables in one
// family apart where kind and tau agree.
void add_deviations(MetricFamily& f, const SnapshotAdevTable& t) {
  for (int i = 0; i < t.rows; ++i)
    f.metric.push_back({{{"source", t.pps ? "pps" : "osc"},
                         {"kind", t.oadev ? "oadev" : "adev"},
                         {"tau_seconds", std::to_string(t.row[i].tau)}},
                        shortest(t.row[i].value)});
}

// The live statistics, each series labelled by kind, source and tau: the
// deviations (part 0), or where known their lower (1) or upper (2) bounds.
void add_stability(MetricFamily& f, const SnapshotStability& st, const char* source, int part) {
  for (int k = 0; k < st.kinds; ++k)
    for (int i = 0; i < st.table[k].rows; ++i) {
      const SnapshotStabRow& r = st.table[k].row[i];
      // A row without bounds is left out of the bound families rather than given a 0 or NaN, so
      // they can have fewer series than vdoc_deviation, or none.
      if (part != 0 && !r.bounded) continue;
      f.metric.push_back({{{"kind", st.table[k].kind}, {"source", source}, {"tau_seconds", std::to_string(r.tau)}},
                          part == 0 ? r.deviation : part == 1 ? r.min : r.max});
    }
}

bool any_rows(const SnapshotStability& st) {
  for (int k = 0; k < st.kinds; ++k)
    if (st.table[k].rows > 0) return true;
  return false;
}

// A reading of the receiver's, or NaN while it is not known.
double reading(bool known, double v) { return known ? v : UNKNOWN; }

// Two conditions guard the readings: have_status for measurements, states and alarms, have_sats
// for the satellite counts. One can be known while the other is not, but both need fresh, so all
// readings turn NaN together when packets stop.
void add_status(Families& m, const StatusSnapshot& s, const StatusLabels& labels, bool fresh) {
  const bool known = fresh && s.have_status;
  // The snapshot's nanoseconds become seconds: 25 ns is exported as 2.5e-8.
  m.gauge("vdoc_pps_offset_seconds", "PPS offset the receiver reports", reading(known, shortest(s.pps_offset) * 1e-9));
  m.gauge("vdoc_oscillator_offset_ratio", "Oscillator frequency offset the receiver reports",
          reading(known, shortest(s.osc_offset) * 1e-9));
  m.gauge("vdoc_dac_volts", "Oscillator control (DAC) voltage", reading(known, shortest(s.dac_voltage)));
  m.gauge("vdoc_temperature_celsius", "Receiver temperature", reading(known, shortest(s.temperature)));
  m.gauge("vdoc_holdover_seconds", "Time spent in holdover", reading(known, s.holdover_secs));
  // Percent to a ratio, 45 giving 0.45; dividing by 100.0 keeps the fraction even if the
  // percentage is an integer.
  m.gauge("vdoc_survey_progress_ratio", "Self-survey progress", reading(known, s.survey_progress / 100.0));
  m.gauge("vdoc_locked", "1 while the oscillator is phase locked in normal discipline",
          reading(known, phase_locked(s.disc_mode, s.disc_activity) ? 1 : 0));
  m.gauge("vdoc_holdover", "1 while the oscillator is in holdover (auto or manual)",
          reading(known, in_holdover(s.disc_mode) ? 1 : 0));
  m.state_set("vdoc_receiver_mode", "Receiver mode", labels.rcvr_modes, s.rcvr_mode, known);
  m.state_set("vdoc_gps_status", "GPS decoding status", labels.gps_status, s.gps_status, known);
  m.state_set("vdoc_discipline_mode", "Discipline mode", labels.disc_modes, s.disc_mode, known);
  m.state_set("vdoc_discipline_activity", "Discipline activity", labels.disc_activity, s.disc_activity, known);
  m.alarms("vdoc_critical_alarm", "Critical alarm bits the receiver reports", labels.critical_alarms,
           s.critical_alarms, known);
  m.alarms("vdoc_minor_alarm", "Minor alarm bits the receiver reports", labels.minor_alarms, s.minor_alarms, known);
  const bool sats = fresh && s.have_sats;
  m.gauge("vdoc_satellites_used", "Satellites used in the fix", reading(sats, s.sats_used));
  m.gauge("vdoc_satellites_tracked", "Satellites the receiver tracks", reading(sats, s.sats_tracked));
}

void add_counts(Families& m, const StatusSnapshot& s) {
  m.counter("vdoc_packets_total", "Packets received", s.packets);
  m.counter("vdoc_bad_packets_total", "Packets received damaged", s.bad_packets);
  m.counter("vdoc_log_write_errors_total", "Failed writes to the log file", s.log_write_errors);
  m.counter("vdoc_serial_reconnects_total", "Reopenings of the serial device", s.serial_reconnects);
  m.counter("vdoc_com_errors_total", "Bytes lost on the serial line (overruns)", s.com_errors);
  m.counter("vdoc_math_errors_total", "Arithmetic faults", s.math_errors);
  m.counter("vdoc_bad_offsets_total", "NaN or infinite offsets from the receiver", s.bad_offsets);
  m.counter("vdoc_capture_write_errors_total", "Failed writes to the capture file", s.capture_write_errors);
  m.counter("vdoc_hook_failures_total", "Runs of the event hook that failed", s.hook_failures);
  m.counter("vdoc_relay_clients_dropped_total", "Relay clients disconnected for not keeping up",
            s.relay_clients_dropped);
  // A double holds whole numbers exactly up to 2^53, and the sixteen digits append_value prints
  // still show 9007199254740992 in full.
  m.counter("vdoc_relay_input_bytes_total", "Bytes from relay clients, discarded",
            static_cast<double>(s.relay_input_bytes));
}

// The info metric keeps one label set for the whole run: "unknown" until
// the receiver reports a value.
void add_identity(Families& m, const StatusSnapshot& s) {
  // Only the have flags count here, not fresh packets, so serial and versions stay during a
  // silence. The value is a constant 1, the information being in the labels; one flag covers the
  // four version labels, so they become known together.
  const std::string unknown = "unknown";
  Labels info = {{"serial", s.have_serial ? serial_text(s) : unknown},
                 {"app_version", s.have_versions ? firmware_version_text(s.app) : unknown},
                 {"app_date", s.have_versions ? date_text(s.app) : unknown},
                 {"gps_version", s.have_versions ? firmware_version_text(s.gps) : unknown},
                 {"gps_date", s.have_versions ? date_text(s.gps) : unknown}};
  m.add("vdoc_receiver_info", "The receiver's serial number and firmware versions", GAUGE)
      .metric.push_back({std::move(info), 1});
}

}  // namespace

std::string status_metrics_text(const StatusSnapshot* s, const StatusLabels& labels, const MetricsClock& clock) {
  // Stands in for a null s. It is built once and only read afterwards, so the server's threads can
  // share it.
  static const StatusSnapshot none;
  const StatusSnapshot& snap = s ? *s : none;
  // Data flow while a packet came in the last 5 s.
  const bool up = s && clock.last_packet_ns != 0 && !snap.no_receiver_data;
  Families m;
  const std::string version(version_text);  // "0.05 - 27 Jan 2009": the number alone
  // find gives 4 for that text, so the label is 0.05. With no blank it returns npos, and substr
  // then takes the whole text.
  m.add("vdoc_build_info", "vdoc's version", GAUGE).metric.push_back({{{"version", version.substr(0, version.find(' '))}}, 1});
  m.gauge("process_start_time_seconds", "When vdoc started, Unix time", static_cast<double>(clock.start_unix));
  m.gauge("vdoc_receiver_up", "1 while the receiver's packets arrive (one in the last 5 s)", up ? 1 : 0);
  m.gauge("vdoc_no_data", "1 while no packet came from the receiver for 5 s, or none ever", up ? 0 : 1);
  // Before the first packet the age runs from the start: started at 10 s and now at 13 s gives 3.
  // It needs start_ns, since start_unix is on another clock than now_ns. With both times 0 the age
  // is NaN.
  const int64_t since = clock.last_packet_ns != 0 ? clock.last_packet_ns : clock.start_ns;
  m.gauge("vdoc_last_report_age_seconds", "Time since the last packet from the receiver began (since start: none yet)",
          since != 0 ? static_cast<double>(clock.now_ns - since) * 1e-9 : UNKNOWN);
  add_status(m, snap, labels, up);
  add_counts(m, snap);
  m.gauge("vdoc_log_open", "1 while vdoc writes its log file", snap.log_open ? 1 : 0);
  m.gauge("vdoc_log_write_failing", "1 while the log file cannot be written", snap.log_failing ? 1 : 0);
  m.gauge("vdoc_connected_no_data", "1 while the server of a network receiver is connected but no report came since",
          snap.receiver_link == LINK_NO_DATA ? 1 : 0);
  m.gauge("vdoc_relay_clients", "Clients of the relay connected now", snap.relay_clients);
  m.counter("vdoc_relay_refused_total", "Relay clients refused, the most being connected", snap.relay_refused);
  add_identity(m, snap);
  // Decides on the three live families together; once added, the bound families have their HELP
  // and TYPE lines even if no row has bounds yet.
  const bool live = any_rows(snap.pps_stability) || any_rows(snap.osc_stability);
  // The screen's tables of the newest samples and the live statistics are
  // two families: the same kind, source and tau name different figures.
  if (snap.pps_adev.rows > 0 || snap.osc_adev.rows > 0) {
    MetricFamily& f = m.add("vdoc_adev_table_deviation", "ADEV or OADEV of the screen's tables of the newest samples", GAUGE);
    // Both sources go into one family, because a family's HELP and TYPE lines may appear only once
    // and its series must stand together.
    add_deviations(f, snap.pps_adev);
    add_deviations(f, snap.osc_adev);
  }
  if (live) {
    MetricFamily& f = m.add("vdoc_deviation", "Deviations of the live stability statistics", GAUGE);
    add_stability(f, snap.pps_stability, "pps", 0);
    add_stability(f, snap.osc_stability, "osc", 0);

    // The bound is the outer loop, so that each family gets its series from both sources before
    // the next add can make its reference invalid.
    for (int part : {1, 2}) {
      MetricFamily& f = part == 1 ? m.add("vdoc_deviation_lower", "Lower 68.3 % bound of the live statistics", GAUGE)
                                  : m.add("vdoc_deviation_upper", "Upper 68.3 % bound of the live statistics", GAUGE);
      add_stability(f, snap.pps_stability, "pps", part);
      add_stability(f, snap.osc_stability, "osc", part);
    }
  }
  // The oscillator text brings its own HELP and TYPE lines, so its metric names must differ from
  // those in m.list. Without a snapshot it is left out.
  std::string text = exposition_text(m.list);
  if (s) text += osc_metrics_text(s->osc);
  return text;
}

}  // namespace vdoc
