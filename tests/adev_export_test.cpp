// The run's phase and frequency records written from a live run: what the
// live statistics took, parted where they part, forgotten at their restart;
// new files each time; at exit with /m, and a failed write failing the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adev/adev_export.h"
#include "adev/stab_live_run.h"
#include "state/rcvr_status.h"
#include "support/child_process.h"
#include "support/key_session.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// One report's reading, as the supplemental report hands it on, at
// 12:00:00 on 2 Jan 2027 (MJD 61407.5) plus tow seconds.
void reading_at(uint32_t tow, float pps_ns, float osc_ppb) {
  RcvrStatus& r = rcvr_status;
  r.year = 2027;
  r.month = 1;
  r.day = 2;
  r.hours = static_cast<uint8_t>(12 + tow / 3600);
  r.minutes = static_cast<uint8_t>(tow / 60 % 60);
  r.seconds = static_cast<uint8_t>(tow % 60);
  r.tow = tow;
  r.pps_offset = pps_ns;
  r.osc_offset = osc_ppb;
  live_stability_sample();
}

struct Line {
  double mjd, value;
};

// The "MJD value" lines of the files in the current folder whose names begin so.
std::vector<std::vector<Line>> records_named(const std::string& prefix) {
  std::vector<std::vector<Line>> files;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
    std::ifstream in(e.path());
    std::vector<Line> lines;
    for (Line l; in >> l.mjd >> l.value;) lines.push_back(l);
    files.push_back(lines);
  }
  return files;
}

}  // namespace

TEST(RunRecords, WhatTheStatisticsTookWithItsTimesAndGaps) {
  TempFolder folder;
  KeySession keys;
  for (uint32_t tow = 1; tow <= 5; ++tow) reading_at(tow, 99, 9);
  keys.press('n');  // restarted: what came before is not part of the record
  rcvr_status.tow = 0;
  live_stability_sample();  // no time of week: no reading
  for (uint32_t tow = 10; tow < 20; ++tow) reading_at(tow, static_cast<float>(tow), 0.5f * static_cast<float>(tow));
  for (uint32_t tow = 30; tow < 34; ++tow) reading_at(tow, -static_cast<float>(tow), 1);  // after a gap
  keys.press('m');

  const auto phase = records_named("vdoc-phase-");
  const auto freq = records_named("vdoc-freq-");
  ASSERT_EQ(phase.size(), 1u);
  ASSERT_EQ(freq.size(), 1u);
  ASSERT_EQ(phase[0].size(), 14u);
  ASSERT_EQ(freq[0].size(), 14u);
  const double mjd0 = 61407.5;
  for (size_t k = 0; k < 14; ++k) {
    const uint32_t tow = k < 10 ? static_cast<uint32_t>(10 + k) : static_cast<uint32_t>(30 + k - 10);
    SCOPED_TRACE(tow);
    EXPECT_NEAR(phase[0][k].mjd, mjd0 + tow / 86400.0, 1e-9);
    EXPECT_NEAR(freq[0][k].mjd, mjd0 + tow / 86400.0, 1e-9);  // each reading at its own time
    EXPECT_DOUBLE_EQ(phase[0][k].value, (k < 10 ? 1.0 : -1.0) * tow * 1e-9);
    EXPECT_NEAR(freq[0][k].value, (k < 10 ? 0.5 * tow : 1.0) * 1e-9, 1e-21);
  }

  // The same readings give the live statistics: nothing left out or added.
  PhaseRecord record = run_phase_record(0);
  const std::vector<PhaseSeries> series = record.series();
  ASSERT_EQ(series.size(), 2u);
  for (const StabPoint& p : live_stability_table(0, StabKind::adev)) {
    const StabValue v = stab_value(StabKind::adev, series, p.af);
    EXPECT_EQ(v.n, p.n);
    EXPECT_NEAR(v.sigma, p.sigma, 1e-12 * p.sigma) << p.af;
  }

  keys.press('m');  // again: new files beside the first
  EXPECT_EQ(records_named("vdoc-phase-").size(), 2u);
  EXPECT_EQ(records_named("vdoc-freq-").size(), 2u);
}

TEST(RunRecords, NothingYetWritesNothing) {
  TempFolder folder;
  EXPECT_TRUE(export_run_records());
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST(RunRecords, AtExitWithSlashMAndAFailedWriteFailsTheRun) {
  TempFolder folder;
  const RunResult run = run_vdoc({"/y=sim", "/b=600", "/m"}, {.dir = folder.path() + "/ok"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("stability records: vdoc-phase-"), std::string::npos) << run.output;
  std::filesystem::current_path(folder.path() + "/ok");
  const auto phase = records_named("vdoc-phase-");
  ASSERT_EQ(phase.size(), 1u);
  EXPECT_GT(phase[0].size(), 500u);
  std::filesystem::current_path(folder.path());

  // Files that cannot grow: the run says so, fails, and leaves no record cut short.
  const RunResult cut = run_vdoc({"/y=sim", "/b=600", "/m"}, {.dir = folder.path() + "/full", .file_size_limit = 4096});
  EXPECT_EQ(cut.status, 1) << cut.output;
  EXPECT_NE(cut.output.find("stability records not written: vdoc-phase-"), std::string::npos) << cut.output;
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/full"));
}
