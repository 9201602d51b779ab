// vdoc in batch mode on its built-in simulator: a simulated day as fast as
// the machine goes, the summary, the log, and runs that repeat exactly.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/event_lines.h"
#include "support/exit_summary.h"
#include "support/log_lines.h"
#include "support/tsip_bytes.h"

using namespace vdoc::test;

namespace {

std::string fresh_dir(const std::string& name) {
  const std::string dir = testing::TempDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// 2024-01-01 00:00:00 UTC, a short warm-up and survey.
const std::string quick = "/y=sim:start=1704067200:survey=120:warmup=60";

}  // namespace

TEST(E2eBatch, ASimulatedDayEndsByItselfWithTheSummaryAndTheLog) {
  const std::string dir = fresh_dir("vdoc_sim_day");
  const RunResult r = run_vdoc({quick, "/b", "/l"}, {.dir = dir});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Initializing memory...\nDone...\n"), std::string::npos);
  ExitSummary s;
  ASSERT_TRUE(exit_summary(r.output, s)) << r.output;
  // Two timing reports a second for 86400 s (the first packet only
  // synchronises), plus the answers to the requests.
  EXPECT_GE(s.packets, 2 * 86400u - 1);
  EXPECT_EQ(s.bad, 0u);
  ASSERT_TRUE(std::filesystem::exists(dir + "/RIZED.LOG"));

  const LogLines log = read_log(dir + "/RIZED.LOG");
  EXPECT_TRUE(log.unknown.empty()) << log.unknown.front();
  if (log.rows.empty()) FAIL() << "no data rows in the log";
  // A row a second once the receiver has the time; a header every hour.
  EXPECT_GT(log.rows.size(), 86000u);
  EXPECT_LE(log.rows.size(), 86400u);
  EXPECT_GE(log.headers.size(), 24u);
  EXPECT_NE(log.headers.front().find(" GPS "), std::string::npos);
  // The receiver's life in the status lines.
  const auto has_event = [&](const std::string& text) {
    for (const std::string& e : log.events)
      if (e.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has_event("#! new discipline state: Phase locking"));
  EXPECT_TRUE(has_event("#! new minor alarm state"));
  EXPECT_TRUE(has_event("#! new reciever mode: Overdetermined clock") || has_event("#! new reciever mode: 2D/3D"));

  // The stability of a locked unit: the ADEV section's four tables, in order.
  ASSERT_EQ(log.adev_heads.size(), 4u);
  EXPECT_NE(log.adev_heads[0].find("PPS ADEV over 22000 points"), std::string::npos);
  EXPECT_NE(log.adev_heads[1].find("OSC OADEV"), std::string::npos);
  EXPECT_NE(log.adev_heads[2].find("OSC ADEV"), std::string::npos);
  EXPECT_NE(log.adev_heads[3].find("PPS OADEV"), std::string::npos);
  double tau1 = 0, tau1000 = 0;
  for (const std::string& row : log.adev_rows) {  // the first table: PPS ADEV
    long tau;
    const double v = adev_row_value(row, tau);
    if (tau == 1 && tau1 == 0) tau1 = v;
    if (tau == 1000 && tau1000 == 0) tau1000 = v;
  }
  EXPECT_GT(tau1, 3e-10);
  EXPECT_LT(tau1, 3e-9);
  EXPECT_LT(tau1000, 1e-11);
}

TEST(E2eBatch, TheSameSettingsRepeatTheRunExactly) {
  const auto run = [](const std::string& name, const std::string& device) {
    const std::string dir = fresh_dir(name);
    const RunResult r = run_vdoc({device, "/b=1800", "/l"}, {.dir = dir});
    EXPECT_EQ(r.status, 0) << r.output;
    return std::make_pair(without_stamps(r.output), read_file(dir + "/RIZED.LOG"));
  };
  const auto a = run("vdoc_repeat_a", quick + ":seed=11:faults=corrupt@300/97,silence@900+5");
  const auto b = run("vdoc_repeat_b", quick + ":seed=11:faults=corrupt@300/97,silence@900+5");
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, b.second);
  if (a.second.empty()) FAIL() << "empty log";
  const auto c = run("vdoc_repeat_c", quick + ":seed=12:faults=corrupt@300/97,silence@900+5");
  EXPECT_NE(a.second, c.second);
}

TEST(E2eBatch, FaultsAreCountedAndTheRunGoesOn) {
  const std::string dir = fresh_dir("vdoc_sim_faults");
  const RunResult r = run_vdoc({quick + ":faults=all", "/b=7200", "/l"}, {.dir = dir});
  ASSERT_EQ(r.status, 0) << r.output;
  ExitSummary s;
  ASSERT_TRUE(exit_summary(r.output, s)) << r.output;
  EXPECT_GT(s.bad, 0u);
  // Silence and spoilt packets cost a few; the rest arrive.
  EXPECT_GT(s.packets, 2 * 7200u * 9 / 10);
  EXPECT_TRUE(read_log(dir + "/RIZED.LOG").unknown.empty());
}

TEST(E2eBatch, BadSimulatorSettingsStopTheStart) {
  const RunResult r = run_vdoc({"/y=sim:seed=x", "/b"});
  EXPECT_EQ(r.status, 1);
  // Named as a setting of the simulator, not as a missing serial port.
  EXPECT_NE(r.output.find("*** ERROR: Invalid command line option: /y=sim:seed=x: simulator setting: bad value 'x' for seed\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("No serial port found"), std::string::npos) << r.output;
}
