// A real chronyd fed by vdoc's /k from the simulated receiver, whose clock
// runs a known amount ahead of (or behind) the host's: chronyd selects
// vdoc's source and measures that offset.
#include <signal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/time_daemons.h"

using namespace vdoc::test;

namespace {

struct Feed {
  const char* name;
  const char* refid;
  double ahead_s;  // the simulated receiver's clock ahead of the host's
};

// chronyd with the refclock line, vdoc feeding it with /k=target; the
// offset chronyd measures, or a skip where chronyd cannot run.
void expect_chronyd_measures_the_lead(const Feed& feed, const std::string& refclock_of_dir,
                                      const std::string& target_of_dir) {
  if (!private_ipc_namespace()) GTEST_SKIP() << "no private IPC namespace here (needs root)";
  const std::string dir = testing::TempDir() + "/chrony_" + feed.name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Chronyd chronyd;
  std::string error;
  if (!chronyd.start(dir, refclock_of_dir, error)) GTEST_SKIP() << error;

  ChildProcess vdoc;
  const std::string sim = "/y=sim:seed=5:survey=0:warmup=0:ahead=" + std::to_string(feed.ahead_s);
  ASSERT_TRUE(vdoc.start(vdoc_command({sim, "/k=" + target_of_dir}), {.dir = dir, .timeout_ms = 110000}));
  ChronyTracking tracking;
  const bool synchronised = chronyd.wait_synchronised(feed.refid, 90000, tracking);
  const RunResult v = vdoc.stop(SIGTERM);
  const RunResult c = chronyd.stop();
  ASSERT_TRUE(synchronised) << "chronyd:\n" << c.output << "\nvdoc:\n" << v.output;
  EXPECT_NEAR(tracking.system_slow_s, feed.ahead_s, 0.005) << c.output;
}

}  // namespace

TEST(ChronyFeed, ChronydSelectsTheSockSourceAndMeasuresTheReceiversLead) {
  const std::string dir = testing::TempDir() + "/chrony_sock";
  expect_chronyd_measures_the_lead({"sock", "VDOC", 0.3}, "SOCK " + dir + "/vdoc.sock refid VDOC poll 0",
                                   "sock:" + dir + "/vdoc.sock");
}

TEST(ChronyFeed, ChronydSelectsTheSharedMemorySourceAndMeasuresTheReceiversLag) {
  expect_chronyd_measures_the_lead({"shm", "VSHM", -0.25}, "SHM 0 refid VSHM poll 0", "shm:0");
}
