// Events on standard error while vdoc runs: every status and alarm change
// that the log gets as a "#!" line, with a time stamp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/child_process.h"
#include "support/event_lines.h"

using namespace vdoc::test;

TEST(Events, StateAndAlarmChangesGoToStandardErrorAsInTheLog) {
  const std::string dir = testing::TempDir() + "/vdoc_events";
  std::filesystem::remove_all(dir);
  const RunResult r = run_vdoc({"/y=sim:seed=3:faults=alarms@200+30", "/b=400", "/l"}, {.dir = dir});
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream log(dir + "/RIZED.LOG");
  std::string line;
  bool alarm = false;
  std::vector<std::string> logged;
  while (std::getline(log, line))
    if (line.rfind("#! new ", 0) == 0) logged.push_back(line.substr(3));
  // The same texts in the same order.
  EXPECT_EQ(event_texts(r.output), logged) << r.output;
  for (const std::string& text : logged) alarm = alarm || text.find("alarm state") != std::string::npos;
  EXPECT_GE(logged.size(), 4u);
  EXPECT_TRUE(alarm);
}
