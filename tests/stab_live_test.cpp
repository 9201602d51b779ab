// The live stability statistics of a run: gaps marked and parted, the key
// that restarts them, /a waiting for phase lock, and the exit tables equal to
// vdoc-stab's of the same run's log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "adev/stab_live_run.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "support/child_process.h"
#include "support/key_session.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

void reading_at(uint32_t tow, float pps_ns) {
  rcvr_status.year = 2027;
  rcvr_status.month = 1;
  rcvr_status.day = 3;
  rcvr_status.minutes = static_cast<uint8_t>(tow / 60 % 60);
  rcvr_status.seconds = static_cast<uint8_t>(tow % 60);
  rcvr_status.tow = tow;
  rcvr_status.pps_offset = pps_ns;
  rcvr_status.osc_offset = 0.01f;
  live_stability_sample();
}

// A simulated run with a silence: its log marks the gap, and the PPS tables
// it writes at exit are vdoc-stab's tables of the pps column of that log.
TEST(StabLive, ExitTablesEqualVdocStabOfTheSameLog) {
  TempFolder folder;
  // Started at noon UTC (6 Jan 2027): the run never crosses a day, whose new
  // log header would start one more segment.
  const RunResult run =
      run_vdoc({"/y=sim:start=1799236800:faults=silence@300+10", "/b=2500", "/l"}, RunOptions{.dir = folder.path()});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> lines = log_lines();
  std::map<std::pair<std::string, long>, std::pair<double, long>> live;  // (kind, tau) -> (sigma, n)
  bool pps = false, gap_marked = false;
  for (const std::string& l : lines) {
    unsigned long from, to;
    if (std::sscanf(l.c_str(), "#! stability gap: tow %lu after tow %lu", &to, &from) == 2 && to - from == 11)
      gap_marked = true;  // ten silent seconds: the readings of 11 s later are the next
    if (l.rfind("#  PPS stability over", 0) == 0) pps = true;
    if (l.rfind("#  OSC stability over", 0) == 0) pps = false;
    char kind[16];
    long tau, n;
    double sigma;
    if (pps && std::sscanf(l.c_str(), "# %15s %ld tau  %le (n=%ld)", kind, &tau, &sigma, &n) == 4)
      live[{kind, tau}] = {sigma, n};
  }
  EXPECT_TRUE(gap_marked);
  ASSERT_FALSE(live.empty());

  // The live factors are powers of two for every kind, MTIE's too.
  const RunResult stab =
      run_program({binary_dir() + "/vdoc-stab", "--log", "--csv", "--kinds=adev,oadev,mdev,tdev,hdev,ohdev,totdev,mtie,tierms",
                   "--af=1,2,4,8,16,32,64,128,256,512,1024,2048", folder.path() + "/RIZED.LOG"});
  ASSERT_EQ(stab.status, 0) << stab.output;
  EXPECT_NE(stab.output.find("readings in 3 segments"), std::string::npos) << stab.output;  // before GPS time, and the silence
  std::stringstream rows(stab.output);
  int compared = 0;
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> f;
    std::stringstream ss(row);
    for (std::string s; std::getline(ss, s, ',');) f.push_back(s);
    if (f.size() < 7 || f[0] == "kind") continue;
    const auto it = live.find({f[0], std::stol(f[1])});
    ASSERT_NE(it, live.end()) << row;
    EXPECT_EQ(it->second.second, std::stol(f[3])) << row;
    // The log keeps six digits of each offset: the deviations agree to about that.
    EXPECT_NEAR(it->second.first / std::stod(f[6]), 1, 1e-3) << row;
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(live.size()));
}

TEST(StabLive, AStepInTheTimeOfWeekPartsTheRecord) {
  for (uint32_t tow = 100; tow < 110; ++tow) reading_at(tow, static_cast<float>(tow));
  for (uint32_t tow = 120; tow < 125; ++tow) reading_at(tow, static_cast<float>(tow));
  EXPECT_EQ(live_run.pps.segment_sizes, std::vector<long>{10});
  EXPECT_EQ(live_run.pps.in_segment, 5);
  EXPECT_EQ(live_run.gaps, 1u);
  // The record an export writes: both segments, the PPS offsets in seconds.
  const PhaseRecord record = live_stability_record(0);
  ASSERT_EQ(record.segments.size(), 2u);
  EXPECT_EQ(record.segments[1].first, 10u);
  EXPECT_EQ(record.segments[1].count, 5u);
  EXPECT_DOUBLE_EQ(record.x[10], 120e-9);
  EXPECT_DOUBLE_EQ(record.segments[1].mjd, 61408 + 120 / 86400.0);  // 2027-01-03 00:02:00
  reading_at(124, 0);  // a repeated time of week is no next reading: a gap
  EXPECT_EQ(live_run.gaps, 2u);
  EXPECT_EQ(live_run.pps.in_segment, 1);
  reading_at(604799, 0);  // to the week's end and over it (tow 0 has no row in the log either)
  reading_at(0, 0);
  reading_at(1, 0);
  EXPECT_EQ(live_run.gaps, 4u);
  EXPECT_EQ(live_run.pps.in_segment, 1);
}

TEST(StabLive, KeyNRestartsAndSlashKWaitsForPhaseLock) {
  options.stab_after_lock = true;
  rcvr_status.disc_mode = 0;
  rcvr_status.disc_activity = 1;  // warming up
  for (uint32_t tow = 100; tow < 110; ++tow) reading_at(tow, 1);
  EXPECT_FALSE(live_run.started);
  rcvr_status.disc_activity = 0;  // phase locking
  for (uint32_t tow = 110; tow < 120; ++tow) reading_at(tow, 1);
  ASSERT_TRUE(live_run.started);
  EXPECT_EQ(live_run.pps.in_segment, 10);

  KeySession keys;
  keys.press('n');
  EXPECT_EQ(live_run.pps.in_segment, 0);
  EXPECT_TRUE(live_table(live_run.pps, StabKind::oadev).empty());
  rcvr_status.disc_activity = 2;  // lock lost: after the restart, wait for it again
  reading_at(120, 1);
  EXPECT_EQ(live_run.pps.in_segment, 0);
  rcvr_status.disc_activity = 0;
  reading_at(121, 1);
  reading_at(122, 1);
  EXPECT_EQ(live_run.pps.in_segment, 2);
  EXPECT_TRUE(live_run.pps.segment_sizes.empty());  // the restart is no gap: nothing before it counts
}

}  // namespace
