// What an applied timing report reaches: a spoiled supplemental report only
// the counters that fall due by count; a status change the log's line, the
// event line and the hook, with one text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adev/adev_q.h"
#include "core/hook_events.h"
#include "log/log.h"
#include "platform/hook_runner.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/status_history.h"
#include "state/status_snapshot.h"
#include "support/event_lines.h"
#include "support/harness.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

class TimingObservers : public testing::Test {
 protected:
  TempFolder folder;
  void SetUp() override { prepare_program(); }
};

Bytes second(uint32_t tow, const Bytes& supplemental_report) {
  return concat({primary(primary_at_tow(tow)), supplemental_report});
}

// The log's status-change lines, without "#! ".
std::vector<std::string> status_lines() {
  std::vector<std::string> lines;
  for (const std::string& l : log_lines())
    if (l.rfind("#! new ", 0) == 0) lines.push_back(l.substr(3));
  return lines;
}

std::vector<std::string> status_events(const std::string& output) {
  std::vector<std::string> events;
  for (const std::string& e : event_texts(output))
    if (e.rfind("new ", 0) == 0) events.push_back(e);
  return events;
}

}  // namespace

TEST_F(TimingObservers, ASpoiledReportReachesOnlyTheCountersAndTheNextOneShowsItsChange) {
  log_open();
  want_status_snapshots();
  Supplemental changed;
  changed.rcvr_mode = 1;
  changed.gps_status = 8;
  testing::internal::CaptureStderr();
  run_main_loop(concat({sync_end, second(302401, supplemental(Supplemental{})),
                        second(302402, supplemental_with_fault(changed)), second(302403, supplemental(changed))}));
  const std::string output = testing::internal::GetCapturedStderr();

  EXPECT_EQ(adev_state.adev_q_count, 3);  // a sample every report, the spoiled one repeating the last values
  EXPECT_EQ(plot.plot_q_count + plot.plot_q_samples, 2);
  EXPECT_EQ(status_history.gather.reports, 2);
  // Compared with the report taken before it, not with the spoiled one.
  EXPECT_EQ(status_lines(), (std::vector<std::string>{"new reciever mode: Single satellite: at tow 302403",
                                                      "new gps status: No usable sats: at tow 302403"}));
  EXPECT_EQ(status_events(output), status_lines());
}

TEST_F(TimingObservers, AStatusChangeReachesTheLogAndTheHookWithOneText) {
  const std::string dir = folder.path();
  {
    std::ofstream script(dir + "/hook");
    script << "#!/bin/sh\necho \"$VDOC_EVENT $VDOC_RECEIVER_MODE|$VDOC_TEXT\" >> \"" << dir << "/runs\"\n";
  }
  std::filesystem::permissions(dir + "/hook", std::filesystem::perms::owner_all);
  options.hook_program = dir + "/hook";
  std::string error;
  ASSERT_TRUE(hook_events_start(error)) << error;
  log_open();
  Supplemental changed;
  changed.disc_mode = 4;
  run_main_loop(concat({sync_end, second(302401, supplemental(Supplemental{})), second(302402, supplemental(changed))}));
  hook_stop(std::chrono::seconds(20));  // the runs queued are done, or ended, by then
  EXPECT_EQ(hook_failures(), 0u);

  ASSERT_EQ(status_lines().size(), 1u);
  std::ifstream runs(dir + "/runs");
  std::vector<std::string> told;
  for (std::string line; std::getline(runs, line);) told.push_back(line);
  EXPECT_EQ(told, (std::vector<std::string>{"state Overdetermined clock|" + status_lines()[0]}));
}
