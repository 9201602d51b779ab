// Events on standard error while vdoc runs, with a time stamp: every status
// and alarm change that the log gets as a "#!" line, and the serial device
// lost and back.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "support/child_process.h"
#include "support/event_lines.h"
#include "support/pty_pair.h"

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

TEST(Events, TheSerialDeviceLostAndBackAreToldAndCounted) {
  // A stable name that follows the adapter, as under /dev/serial/by-id/.
  const std::string link = std::filesystem::current_path().string() + "/receiver";
  auto first = std::make_unique<PtyPair>();
  point_link_at(link, first->slave_path());
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + link, "/b"})));
  ASSERT_TRUE(first->wait_for_sender());

  first->hang_up();  // unplugged
  const std::string lost = link + ": serial device lost, reopening it about once a second";
  EXPECT_TRUE(vdoc.wait_for_output(lost + "\n", 10000)) << vdoc.output();
  PtyPair second;  // plugged in again, under another node
  point_link_at(link, second.slave_path());
  EXPECT_TRUE(vdoc.wait_for_output(link + ": serial device back\n", 10000)) << vdoc.output();

  const RunResult r = vdoc.stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.output;
  // Once each, in order; "no data" lines may come between (no packet is sent).
  std::vector<std::string> device_events;
  for (const std::string& text : event_texts(r.output))
    if (text.find("serial device") != std::string::npos) device_events.push_back(text);
  EXPECT_EQ(device_events, (std::vector<std::string>{lost, link + ": serial device back"})) << r.output;
  EXPECT_NE(r.output.find("*** 1 serial reconnects\n"), std::string::npos) << r.output;
}
