#include "net/status_metrics.h"

#include "net/status_texts.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace vdoc {

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

struct Series {
  Labels labels;
  double value = 0;
};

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

  MetricFamily& add(const char* name, const char* help, const char* type) {
    list.push_back(MetricFamily{name, help, type, {}});
    return list.back();
  }
  void gauge(const char* name, const char* help, double value) { add(name, help, GAUGE).metric.push_back({{}, value}); }
  void counter(const char* name, const char* help, double value) {
    add(name, help, COUNTER).metric.push_back({{}, value});
  }

  // One series per known state, 1 for the current one; a current code the
  // panel has no text for gets its own series with the panel's text.
  void state_set(const char* name, const char* help, std::span<const CodeLabel> states, uint8_t code,
                 const ShownText& shown) {
    MetricFamily& f = add(name, help, GAUGE);
    bool known = false;
    for (const CodeLabel& l : states) {
      f.metric.push_back({{{"state", l.text}}, l.code == code ? 1.0 : 0.0});
      known = known || l.code == code;
    }
    if (!known) f.metric.push_back({{{"state", shown.text}}, 1});
  }

  void alarms(const char* name, const char* help, std::span<const AlarmLabel> bits, uint16_t word) {
    MetricFamily& f = add(name, help, GAUGE);
    for (const AlarmLabel& a : bits) f.metric.push_back({{{"alarm", a.text}}, (word & a.bit) ? 1.0 : 0.0});
  }
};

// A label value between its quotes: backslash, quote and newline escaped.
void append_label_value(std::string& out, const std::string& value) {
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
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "+Inf";
    return;
  }
  char buffer[32];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
  out.append(buffer, r.ptr);
}

// The text exposition format: a HELP and a TYPE line for each family, then
// one line for each of its series.
std::string exposition_text(const std::vector<MetricFamily>& families) {
  std::string out;
  for (const MetricFamily& f : families) {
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

void add_deviations(MetricFamily& f, const SnapshotAdevTable& t) {
  for (int i = 0; i < t.rows; ++i)
    f.metric.push_back({{{"signal", t.pps ? "pps" : "osc"},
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

void add_status(Families& m, const StatusSnapshot& s, const StatusLabels& labels) {
  m.gauge("vdoc_pps_offset_seconds", "PPS offset the receiver reports", shortest(s.pps_offset) * 1e-9);
  m.gauge("vdoc_oscillator_offset_ratio", "Oscillator frequency offset the receiver reports", shortest(s.osc_offset) * 1e-9);
  m.gauge("vdoc_dac_volts", "Oscillator control (DAC) voltage", shortest(s.dac_voltage));
  m.gauge("vdoc_temperature_celsius", "Receiver temperature", shortest(s.temperature));
  m.gauge("vdoc_holdover_seconds", "Time spent in holdover", s.holdover_secs);
  m.gauge("vdoc_survey_progress_ratio", "Self-survey progress", s.survey_progress / 100.0);
  m.state_set("vdoc_receiver_mode", "Receiver mode", labels.rcvr_modes, s.rcvr_mode, s.rcvr_mode_text);
  m.state_set("vdoc_gps_status", "GPS decoding status", labels.gps_status, s.gps_status, s.gps_status_text);
  m.state_set("vdoc_discipline_mode", "Discipline mode", labels.disc_modes, s.disc_mode, s.disc_mode_text);
  m.state_set("vdoc_discipline_activity", "Discipline activity", labels.disc_activity, s.disc_activity,
              s.disc_activity_text);
  m.alarms("vdoc_critical_alarm", "Critical alarm bits the receiver reports", labels.critical_alarms,
           s.critical_alarms);
  m.alarms("vdoc_minor_alarm", "Minor alarm bits the receiver reports", labels.minor_alarms, s.minor_alarms);
}

}  // namespace

std::string status_metrics_text(const StatusSnapshot* s, const StatusLabels& labels, int64_t last_packet_ns,
                                int64_t now_ns) {
  Families m;
  if (last_packet_ns != 0)
    m.gauge("vdoc_last_report_age_seconds", "Time since the last packet from the receiver began",
            static_cast<double>(now_ns - last_packet_ns) * 1e-9);
  if (s) {
    if (s->have_status) add_status(m, *s, labels);
    if (s->have_sats) {
      m.gauge("vdoc_satellites_used", "Satellites used in the fix", s->sats_used);
      m.gauge("vdoc_satellites_tracked", "Satellites the receiver tracks", s->sats_tracked);
    }
    m.counter("vdoc_packets_total", "Packets received", s->packets);
    m.counter("vdoc_bad_packets_total", "Packets received damaged", s->bad_packets);
    m.counter("vdoc_log_write_errors_total", "Failed writes to the log file", s->log_write_errors);
    m.counter("vdoc_serial_reconnects_total", "Reopenings of the serial device", s->serial_reconnects);
    m.gauge("vdoc_no_data", "1 while the receiver has sent nothing for 5 seconds", s->no_receiver_data ? 1 : 0);
    m.gauge("vdoc_log_write_failing", "1 while the log file cannot be written", s->log_failing ? 1 : 0);
    const bool live = any_rows(s->pps_stability) || any_rows(s->osc_stability);
    if (s->pps_adev.rows > 0 || s->osc_adev.rows > 0 || live) {
      MetricFamily& f = m.add("vdoc_deviation", "Allan deviations of the current tables, and the live statistics", GAUGE);
      add_deviations(f, s->pps_adev);
      add_deviations(f, s->osc_adev);
      add_stability(f, s->pps_stability, "pps", 0);
      add_stability(f, s->osc_stability, "osc", 0);
    }
    if (live) {
      for (int part : {1, 2}) {
        MetricFamily& f = part == 1 ? m.add("vdoc_deviation_lower", "Lower 68.3 % bound of the live statistics", GAUGE)
                                    : m.add("vdoc_deviation_upper", "Upper 68.3 % bound of the live statistics", GAUGE);
        add_stability(f, s->pps_stability, "pps", part);
        add_stability(f, s->osc_stability, "osc", part);
      }
    }
    if (s->have_versions || s->have_serial) {
      Labels info;
      if (s->have_serial)
        info.push_back({"serial", serial_text(*s)});
      if (s->have_versions) {
        info.push_back({"app_version", version_text(s->app)});
        info.push_back({"app_date", date_text(s->app)});
        info.push_back({"gps_version", version_text(s->gps)});
        info.push_back({"gps_date", date_text(s->gps)});
      }
      m.add("vdoc_receiver_info", "The receiver's serial number and firmware versions", GAUGE)
          .metric.push_back({std::move(info), 1});
    }
  }
  return exposition_text(m.list);
}

}  // namespace vdoc
