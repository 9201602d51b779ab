// Events on standard error while vdoc runs, with a time stamp (under
// journald with its syslog priority instead): every status and alarm change
// that the log gets as a "#!" line, and the serial device lost and back;
// each also runs the hook, with its kind and severity.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
  const std::string hook = std::filesystem::current_path().string() + "/hook";
  std::ofstream(hook) << "#!/bin/sh\necho \"$VDOC_EVENT $VDOC_SEVERITY $VDOC_TEXT\" >> runs-$VDOC_EVENT\n";
  std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + link, "/b", "/e=" + hook})));
  ASSERT_TRUE(first->wait_for_sender());
  // Nothing is sent on the line: the receiver's silence is an event too.
  ASSERT_TRUE(vdoc.wait_for_output("no data from the receiver for 5 s\n", 20000)) << vdoc.output();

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
  // Events of their own kinds for the hook, the loss an error.
  std::ifstream device_runs("runs-device");
  std::vector<std::string> told;
  for (std::string line; std::getline(device_runs, line);) told.push_back(line);
  EXPECT_EQ(told, (std::vector<std::string>{"device error " + lost, "device info " + link + ": serial device back"}));
  std::string data_runs;
  std::getline(std::ifstream("runs-data"), data_runs);
  EXPECT_EQ(data_runs, "data warning no data from the receiver for 5 s");
}

namespace {

// "device:inode" of a file, as systemd puts it in JOURNAL_STREAM.
std::string stream_id(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

TEST(Events, UnderJournaldLinesCarryTheirPriorityInsteadOfATimeStamp) {
  const std::string dir = std::filesystem::current_path().string();
  const std::string errors = dir + "/errors";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool journal;  // JOURNAL_STREAM names standard error, not another stream
    std::vector<std::string> lines;
  } cases[] = {
      {"events to the journal", {"/y=sim:seed=3:faults=alarms@200+30", "/b=400"}, true,
       {"<6>vdoc: new gps status: Doing fixes: at tow ", "<4>vdoc: new minor alarm state 007A:  Antenna open"}},
      {"an error to the journal", {"/y=/nonexistent/ttyUSB9"}, true,
       {"<3>*** ERROR: No serial port found.\n<3>"}},
      {"a refused option to the journal", {"/l=abc"}, true,
       {"<3>*** ERROR: Invalid command line option: /l=abc: "}},
      {"standard error redirected elsewhere", {"/y=sim:seed=3:faults=alarms@200+30", "/b=400"}, false,
       {"Z vdoc: new minor alarm state 007A:  Antenna open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream{errors};  // made first, so that its inode is known
    const std::string stream = c.journal ? stream_id(errors) : stream_id(dir);
    const RunResult r = run_vdoc(c.args, {.env = {"JOURNAL_STREAM=" + stream}, .error_file = errors});
    const std::string said = read_text(errors);
    for (const std::string& line : c.lines) EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    if (c.journal) {
      EXPECT_EQ(said.find("Z vdoc: "), std::string::npos) << said;  // no time stamps
    }
    // Standard output has what is not an error, line by line.
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  }
}
