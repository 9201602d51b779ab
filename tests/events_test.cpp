// Events on standard error while vdoc runs: every status and alarm change
// that the log gets as a "#!" line, with a time stamp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_binary.h"

using namespace vdoc::test;

TEST(Events, StateAndAlarmChangesGoToStandardErrorAsInTheLog) {
  const std::string dir = testing::TempDir() + "/vdoc_events";
  std::filesystem::remove_all(dir);
  const RunResult r = run_vdoc({"/y=sim:seed=3:faults=alarms@200+30", "/b=400", "/l"}, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream log(dir + "/RIZED.LOG");
  std::string line;
  int changes = 0;
  bool alarm = false;
  while (std::getline(log, line)) {
    if (line.rfind("#! new ", 0) != 0) continue;
    ++changes;
    alarm = alarm || line.find("alarm state") != std::string::npos;
    EXPECT_NE(r.output.find("Z vdoc: " + line.substr(3) + "\n"), std::string::npos) << line;
  }
  EXPECT_GE(changes, 4);
  EXPECT_TRUE(alarm);
}
