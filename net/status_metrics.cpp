#include "net/status_metrics.h"

#include "net/status_texts.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <cstdio>
#include <vector>

namespace vdoc {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;
using Labels = std::vector<ClientMetric::Label>;

struct Families {
  std::vector<MetricFamily> list;

  MetricFamily& add(const char* name, const char* help, MetricType type) {
    list.push_back(MetricFamily{name, help, type, {}});
    return list.back();
  }
  void gauge(const char* name, const char* help, double value) {
    add(name, help, MetricType::Gauge).metric.push_back(gauge_metric(value, {}));
  }
  void counter(const char* name, const char* help, double value) {
    ClientMetric m;
    m.counter.value = value;
    add(name, help, MetricType::Counter).metric.push_back(m);
  }
  static ClientMetric gauge_metric(double value, Labels labels) {
    ClientMetric m;
    m.label = std::move(labels);
    m.gauge.value = value;
    return m;
  }

  // One series per known state, 1 for the current one; a current code the
  // panel has no text for gets its own series with the panel's text.
  void state_set(const char* name, const char* help, std::span<const CodeLabel> states, uint8_t code,
                 const ShownText& shown) {
    MetricFamily& f = add(name, help, MetricType::Gauge);
    bool known = false;
    for (const CodeLabel& l : states) {
      f.metric.push_back(gauge_metric(l.code == code ? 1 : 0, {{"state", l.text}}));
      known = known || l.code == code;
    }
    if (!known) f.metric.push_back(gauge_metric(1, {{"state", shown.text}}));
  }

  void alarms(const char* name, const char* help, std::span<const AlarmLabel> bits, uint16_t word) {
    MetricFamily& f = add(name, help, MetricType::Gauge);
    for (const AlarmLabel& a : bits) f.metric.push_back(gauge_metric((word & a.bit) ? 1 : 0, {{"alarm", a.text}}));
  }
};


void add_deviations(MetricFamily& f, const SnapshotAdevTable& t) {
  for (int i = 0; i < t.rows; ++i)
    f.metric.push_back(Families::gauge_metric(shortest(t.row[i].value), {{"signal", t.pps ? "pps" : "osc"},
                                                               {"kind", t.oadev ? "oadev" : "adev"},
                                                               {"tau_seconds", std::to_string(t.row[i].tau)}}));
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
    if (s->pps_adev.rows > 0 || s->osc_adev.rows > 0) {
      MetricFamily& f = m.add("vdoc_deviation", "Allan deviations of the current tables", MetricType::Gauge);
      add_deviations(f, s->pps_adev);
      add_deviations(f, s->osc_adev);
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
      m.add("vdoc_receiver_info", "The receiver's serial number and firmware versions", MetricType::Gauge)
          .metric.push_back(Families::gauge_metric(1, std::move(info)));
    }
  }
  return prometheus::TextSerializer().Serialize(m.list);
}

}  // namespace vdoc
