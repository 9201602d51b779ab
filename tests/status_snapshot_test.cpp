// The status snapshot, its JSON and its metrics against the panels, on the
// built-in simulator run in this process; and readers on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/main_loop.h"
#include "core/options.h"
#include "core/status_builder.h"
#include "log/log.h"
#include "net/status_json.h"
#include "net/status_metrics.h"
#include "serial/com.h"
#include "state/status_snapshot.h"
#include "support/harness.h"
#include "support/metrics_text.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;
using nlohmann::json;

namespace {

// The built-in simulator for `seconds` simulated seconds, unpaced, with the
// snapshots wanted from the start as the status server wants them.
void run_sim(uint32_t seconds, const std::string& faults = "") {
  options.device_path = "sim:start=1704067200:warmup=30:survey=30" + (faults.empty() ? "" : ":faults=" + faults);
  options.batch = true;
  options.batch_seconds = seconds;
  prepare_program();
  std::string error;
  ASSERT_NE(com_find(error), 0) << error;
  com_open();
  start_status_snapshots();
  main_loop();
  com_close();
}

std::string printed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The panel's text with its padding and runs of blanks made one, as the
// snapshot keeps it.
std::string panel_text(int row, int col, int len) {
  std::string out;
  for (char c : screen_text(row, col, len))
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Published {
  std::shared_ptr<const StatusSnapshot> snapshot;
  json doc;
  Metrics metrics;
};

Published published() {
  Published p;
  p.snapshot = latest_status();
  const int64_t now = monotonic_ns();
  p.doc = json::parse(status_json_text(p.snapshot.get(), status_last_packet_ns(), now));
  p.metrics = parse_metrics(
      status_metrics_text(p.snapshot.get(), status_labels(), {status_last_packet_ns(), status_start_ns(), status_start_unix(), now}));
  return p;
}

}  // namespace

TEST(StatusSnapshot, SnapshotJsonAndMetricsShowWhatThePanelsShow) {
  run_sim(400);
  const Published p = published();
  ASSERT_TRUE(p.snapshot);
  const StatusSnapshot& s = *p.snapshot;
  ASSERT_TRUE(s.have_status && s.have_time && s.have_versions);
  const json& st = p.doc["status"];

  // Measurements: the panel's own formats on the snapshot, the JSON and the metrics.
  const struct {
    int row;
    const char* format;
    double snapshot, json, metric;
  } readings[] = {
      {1, "DAC:%11.6f V", s.dac_voltage, st["dac_volts"], p.metrics.value("vdoc_dac_volts")},
      {3, "%11.6f ppb", s.osc_offset, st["osc_offset_ppb"], p.metrics.value("vdoc_oscillator_offset_ratio") * 1e9},
      {4, "%11.6f ns", s.pps_offset, st["pps_offset_ns"], p.metrics.value("vdoc_pps_offset_seconds") * 1e9},
  };
  for (const auto& r : readings) {
    const int skip = r.row == 1 ? 0 : 4;  // after "Osc" and "PPS" with their edge marks
    const std::string shown = screen_text(r.row, 15 + skip, static_cast<int>(printed(r.format, 0).size()));
    EXPECT_EQ(printed(r.format, r.snapshot), shown);
    EXPECT_EQ(printed(r.format, r.json), shown);
    // The metrics carry the reading's shortest decimal in base units: the
    // panel's single-precision value to its precision, which can tip the
    // sixth printed decimal of a value that lies on a rounding boundary.
    EXPECT_NEAR(r.metric, r.snapshot, std::fabs(r.snapshot) * 1.2e-7) << r.format;
  }
  EXPECT_EQ(printed("Temp:%10.6f", st["temperature_celsius"]), screen_text(2, 15, 15));

  // States and alarms: the texts and colours the panels show.
  EXPECT_EQ(st["discipline_activity"]["text"], panel_text(0, 15, 14));
  EXPECT_EQ(st["discipline_mode"]["text"], panel_text(8, 40, 16));
  EXPECT_EQ(st["gps_status"]["text"], panel_text(10, 40, 16));
  EXPECT_EQ(st["receiver_mode"]["text"], panel_text(7, 0, 20));
  EXPECT_EQ(p.metrics.value("vdoc_discipline_activity", {{"state", st["discipline_activity"]["name"]}}), 1);
  EXPECT_EQ(p.metrics.value("vdoc_receiver_mode", {{"state", st["receiver_mode"]["name"]}}), 1);
  EXPECT_EQ(p.metrics.count("vdoc_receiver_mode", 1), 1u);
  EXPECT_EQ(p.metrics.value("vdoc_locked"), st["locked"] ? 1 : 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.minor_rows[i].colour, screen_colour(6 + i, 66)) << i;

  // Time and date.
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", s.hours, s.minutes, s.seconds);
  EXPECT_EQ(clock, screen_text(1, 0, 8));
  EXPECT_EQ(p.doc["receiver_time"]["seconds"], s.seconds);

  // Satellites: the panel's rows, in order, used ones green.
  const json& sats = p.doc["satellites"]["list"];
  ASSERT_GT(sats.size(), 3u);
  EXPECT_EQ(p.metrics.value("vdoc_satellites_used"), s.sats_used);
  EXPECT_EQ(p.metrics.value("vdoc_satellites_tracked"), s.sats_tracked);
  for (size_t i = 0; i < sats.size(); ++i) {
    const int row = 13 + static_cast<int>(i);
    EXPECT_EQ(printed(" %02.0f", sats[i]["prn"]), screen_text(row, 0, 3)) << i;
    EXPECT_EQ(screen_colour(row, 0), sats[i]["used"] ? 2 : 14) << i;
  }

  // Identity, counts and the stability tables.
  EXPECT_EQ(p.doc["receiver"]["app"]["version"], "3.0");
  EXPECT_EQ(p.metrics.count("vdoc_receiver_info", 1), 1u);
  EXPECT_EQ(p.doc["counts"]["packets"], counters.packet_count);
  EXPECT_EQ(p.metrics.value("vdoc_packets_total"), counters.packet_count);
  ASSERT_GT(s.pps_adev.rows, 0);
  EXPECT_EQ(p.doc["adev"]["tables"][0]["rows"].size(), s.pps_adev.rows);
  EXPECT_FLOAT_EQ(p.metrics.value("vdoc_adev_table_deviation",
                                  {{"source", "pps"},
                                   {"kind", s.pps_adev.oadev ? "oadev" : "adev"},
                                   {"tau_seconds", std::to_string(s.pps_adev.row[0].tau)}}),
                  s.pps_adev.row[0].value);
}

// A line that never spoke: every series is there from the start, the
// receiver's values not known (NaN), the line down, and its silence counted
// from vdoc's start, so that alerts on it fire.
TEST(StatusSnapshot, BeforeAnyReportEverySeriesIsThereAndTheLineIsDown) {
  prepare_program();
  start_status_snapshots();
  const Published p = published();
  EXPECT_TRUE(p.doc["status"].is_null());
  EXPECT_TRUE(p.doc["receiver_time"].is_null());
  EXPECT_TRUE(p.doc["last_report_age_s"].is_null());
  EXPECT_TRUE(p.doc["satellites"].is_null());
  EXPECT_EQ(p.doc["receiver_up"], false);
  EXPECT_EQ(p.doc["version"], 2);
  for (const char* name : {"vdoc_pps_offset_seconds", "vdoc_oscillator_offset_ratio", "vdoc_dac_volts",
                           "vdoc_temperature_celsius", "vdoc_locked", "vdoc_holdover", "vdoc_satellites_used",
                           "vdoc_satellites_tracked", "vdoc_holdover_seconds"})
    EXPECT_TRUE(p.metrics.has(name) && std::isnan(p.metrics.value(name))) << name;
  EXPECT_TRUE(std::isnan(p.metrics.value("vdoc_discipline_activity", {{"state", "phase_locked"}})));
  EXPECT_TRUE(std::isnan(p.metrics.value("vdoc_critical_alarm", {{"alarm", "osc"}})));
  EXPECT_EQ(p.metrics.value("vdoc_receiver_up"), 0);
  EXPECT_EQ(p.metrics.value("vdoc_no_data"), 1);
  EXPECT_GE(p.metrics.value("vdoc_last_report_age_seconds"), 0);
  EXPECT_EQ(p.metrics.value("vdoc_receiver_info", {{"serial", "unknown"}, {"app_version", "unknown"}}), 1);
  EXPECT_GT(p.metrics.value("process_start_time_seconds"), 1.6e9);
  EXPECT_EQ(p.metrics.value("vdoc_packets_total"), 0);
}

// The status report comes every second, the list of satellites later: until
// it comes, the counts of satellites are not known (NaN), rather than 0.
TEST(StatusSnapshot, TheSatelliteCountsWaitForTheListOfSatellites) {
  prepare_program();
  start_status_snapshots();
  run_main_loop(concat({sync_end, supplemental(Supplemental{})}));
  Published p = published();
  EXPECT_TRUE(p.doc["status"].is_object());
  EXPECT_FALSE(std::isnan(p.metrics.value("vdoc_pps_offset_seconds")));
  EXPECT_TRUE(p.doc["satellites"].is_null());
  EXPECT_TRUE(std::isnan(p.metrics.value("vdoc_satellites_tracked")));
  EXPECT_TRUE(std::isnan(p.metrics.value("vdoc_satellites_used")));

  // A list of none is a count: 0.
  run_main_loop(concat({sync_end, frame(0x47, Payload().u8(0))}));
  p = published();
  EXPECT_EQ(p.doc["satellites"]["tracked"], 0);
  EXPECT_EQ(p.metrics.value("vdoc_satellites_tracked"), 0);
  EXPECT_EQ(p.metrics.value("vdoc_satellites_used"), 0);
}

// Antenna open (minor) and an oscillator fault (critical) from the
// simulator's run second 100 for 60 s: seen during the fault, gone after.
struct FaultCase {
  uint32_t seconds;
  bool during;
};

class StatusFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(StatusFaults, AlarmsShowWhileTheFaultLasts) {
  run_sim(GetParam().seconds, "alarms@100+60,critical@100+60");
  const Published p = published();
  const double set = GetParam().during ? 1 : 0;
  EXPECT_EQ(p.metrics.value("vdoc_minor_alarm", {{"alarm", "antenna_open"}}), set);
  EXPECT_EQ(p.metrics.value("vdoc_critical_alarm", {{"alarm", "osc"}}), set);
  EXPECT_EQ(p.doc["status"]["minor_alarms"]["antenna_open"], GetParam().during);
  EXPECT_EQ(p.doc["status"]["critical_alarms"]["osc"], GetParam().during);
  // The list of those set: critical first, with the panel's texts.
  const json& alarms = p.doc["status"]["alarms"];
  if (GetParam().during) {
    ASSERT_GE(alarms.size(), 2u);
    EXPECT_EQ(alarms[0], json({{"name", "osc"}, {"text", "OSC: BAD"}, {"severity", "critical"}, {"attention", true}}));
    EXPECT_EQ(alarms[1]["name"], "antenna_open");
  } else {
    EXPECT_TRUE(alarms.empty()) << alarms;
  }
}

INSTANTIATE_TEST_SUITE_P(Sim, StatusFaults, testing::Values(FaultCase{140, true}, FaultCase{220, false}),
                         [](const testing::TestParamInfo<FaultCase>& i) {
                           return i.param.during ? std::string("During") : std::string("After");
                         });

// A simulated day of reports. The sanitizers make the program thread many
// times slower (a day takes it over 80 s): there a few hours of the same
// reports stay well inside the time a test may take.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t REPLAY_SECONDS = 3600;
#elif defined(__SANITIZE_ADDRESS__)
constexpr uint32_t REPLAY_SECONDS = 6 * 3600;
#else
constexpr uint32_t REPLAY_SECONDS = 86400;
#endif

TEST(StatusSnapshot, ReadersOnOtherThreadsSeeWholeSnapshots) {
  std::atomic<bool> done{false};
  // The reader spins for the whole run: its count of reads would overflow an int.
  std::atomic<int64_t> seen{0}, torn{0};
  std::thread reader([&] {
    uint32_t last_packets = 0;
    while (!done.load()) {
      const std::shared_ptr<const StatusSnapshot> s = latest_status();
      if (!s) continue;
      int used = 0;
      for (int i = 0; i < s->sat_count; ++i) used += s->sats[i].used;
      if (used != s->sats_used || s->packets < last_packets) ++torn;
      last_packets = s->packets;
      ++seen;
    }
  });
  run_sim(REPLAY_SECONDS);
  done.store(true);
  reader.join();
  EXPECT_GT(seen.load(), 100);
  EXPECT_EQ(torn.load(), 0);
}

TEST(StatusSnapshot, ALogThatCannotBeWrittenShowsWhileItFails) {
  TempFolder folder;
  std::filesystem::create_directory("RIZED.LOG");  // where the log would be
  prepare_program();
  log_open();
  start_status_snapshots();
  Published p = published();
  EXPECT_EQ(p.doc["log_error"], "Is a directory");
  EXPECT_EQ(p.metrics.value("vdoc_log_write_failing"), 1);
  EXPECT_EQ(p.doc["log"]["open"], false);

  std::filesystem::remove("RIZED.LOG");
  log_open();  // as the next try does
  status_when_idle();
  p = published();
  EXPECT_TRUE(p.doc["log_error"].is_null());
  EXPECT_EQ(p.metrics.value("vdoc_log_write_failing"), 0);
  EXPECT_EQ(p.doc["log"]["open"], true);
}
