// "No data from the receiver" after 5 s without a clean report: on the
// screen while it lasts, on standard error, and in the exit summary of a
// run that got no packet at all.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/child_process.h"
#include "support/event_lines.h"
#include "support/pty_pair.h"
#include "support/timing_reports.h"
#include "support/tmux_session.h"

using namespace vdoc::test;

namespace {
const char notice[] = "No data from the receiver";
}  // namespace

TEST(NoData, ShownInTheTerminalUntilTheNextReportAndToldOnStandardError) {
  PtyPair pty;
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shell_quote(vdoc_binary()) + " /t " + shell_quote("/y=" + pty.slave_path()) +
                             "; echo exit status $?",
                         80, 25));
  ASSERT_TRUE(pty.wait_for_sender());
  ASSERT_TRUE(tmux.wait_for(notice, 15000)) << tmux.capture();
  // While the text screen owns the terminal, the event lines wait.
  EXPECT_EQ(tmux.capture().find("vdoc: no data"), std::string::npos) << tmux.capture();

  pty.send(concat({sync_end, primary(Primary{})}));
  ASSERT_TRUE(tmux.wait_for("Press SPACE for help", 15000)) << tmux.capture();
  EXPECT_EQ(tmux.capture().find(notice), std::string::npos) << tmux.capture();

  tmux.send_keys("Escape");
  ASSERT_TRUE(tmux.wait_for("exit status 0", 15000)) << tmux.capture();
  const std::string screen = tmux.capture();
  const std::vector<std::string> expected{"no data from the receiver for 5 s", "data from the receiver again"};
  EXPECT_EQ(event_texts(screen), expected) << screen;
  EXPECT_NE(screen.find("1 packets.  0 bad packets\nexit status 0"), std::string::npos) << screen;
}

// Bytes keep coming, but none makes a report: a line at another speed.
TEST(NoData, NoiseIsNoDataAndAnEmptyRunNamesTheLikelyCauses) {
  PtyPair pty;
  ChildProcess run;
  ASSERT_TRUE(run.start(vdoc_command({"/y=" + pty.slave_path(), "/b"})));
  ASSERT_TRUE(pty.wait_for_sender());
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
  while (std::chrono::steady_clock::now() < end) {
    pty.send(Bytes(40, 0x55));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const RunResult r = run.stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(event_texts(r.output), std::vector<std::string>{"no data from the receiver for 5 s"}) << r.output;
  EXPECT_NE(r.output.find("\n0 packets.  "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" bad packets\n*** No packets from the receiver: a wrong port, a loose or wrong cable, "
                          "or a line not at 9600 baud 8N1?\n"),
            std::string::npos)
      << r.output;
}

TEST(NoData, ARecordingWithoutPacketsNamesNoCablesOrPorts) {
  const std::string dir = testing::TempDir() + "/vdoc_no_data_recording";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir + "/empty.bin") << "no packets here"; }
  const RunResult r = run_vdoc({"/y=empty.bin", "/b"}, {.dir = dir});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\n0 packets.  "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("No packets from the receiver"), std::string::npos) << r.output;
}
