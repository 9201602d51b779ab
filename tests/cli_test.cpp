// The vdoc binary's command line, start-up errors and exit summary.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_binary.h"
#include "support/tsip_bytes.h"

using namespace vdoc::test;

TEST(Cli, RejectedOptionPrintsUsageAndExits1) {
  const RunResult q = run_vdoc({"/q"});
  EXPECT_EQ(q.status, 1);
  EXPECT_NE(q.output.find("*** ERROR: Invalid command line option: q\n"), std::string::npos);
  EXPECT_EQ(q.output.rfind("Vellacor's Disciplined Oscillator Control Program\n", 0), 0u);
  EXPECT_NE(q.output.find("   /vl    - large video screen (mode 263: 1280x960)\n"), std::string::npos);

  const RunResult foo = run_vdoc({"foo"});
  EXPECT_EQ(foo.status, 1);
  EXPECT_NE(foo.output.find("*** ERROR: Invalid command line option:  \n"), std::string::npos);
}

TEST(Cli, RejectedOptionAfterLogHasCreatedTheLog) {
  const std::string dir = testing::TempDir() + "/vdoc_cli_log";
  std::filesystem::remove_all(dir);
  const RunResult r = run_vdoc({"/l", "/q"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::filesystem::exists(dir + "/RIZED.LOG"));
}

TEST(Cli, MissingPortIsAFatalError) {
  const RunResult r = run_vdoc({"/y=/nonexistent/ttyUSB9"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("*** ERROR: No serial port found.\n"), std::string::npos);
  EXPECT_NE(r.output.find("/nonexistent/ttyUSB9"), std::string::npos);
}

TEST(Cli, BatchReplayOfACapturePrintsTheSummary) {
  const RunResult r = run_vdoc({"/y=" + capture_path("python-tsip-thunderbolt.bin"), "/b"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Initializing memory...\nDone...\n"), std::string::npos);
  EXPECT_NE(r.output.find("210 packets.  0 bad packets\n"), std::string::npos);
}
