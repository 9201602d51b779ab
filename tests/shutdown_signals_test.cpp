// How a run ends when the outside world goes away: the terminal is closed
// (SIGHUP), Ctrl-\ (SIGQUIT), a reader of the capture or of standard output
// quits (SIGPIPE). Each time the run ends in order, as on SIGTERM: the exit
// tables reach the log and the terminal is given back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/timing_reports.h"
#include "support/tmux_session.h"

using namespace vdoc::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The log holds data rows and ends with the four exit tables, the last of
// them the PPS OADEV.
void expect_exit_tables(const std::string& log, const std::string& what) {
  const std::vector<std::string> lines = lines_of(log);
  ASSERT_FALSE(lines.empty()) << what;
  size_t rows = 0, table = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] != '#') ++rows;
    if (lines[i].rfind("#  PPS OADEV over ", 0) == 0) table = i;
  }
  EXPECT_GT(rows, 0u) << what;
  EXPECT_GT(table, 0u) << what << ": no exit tables";
  for (size_t i = table + 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 1), "#") << what << ": " << lines[i];
}

bool wait_for_file(const std::string& path, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!fs::exists(path) || fs::file_size(path) == 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool process_gone(int pid, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (kill(pid, 0) == 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Sends sig to a run logging in the current folder, which must then end
// by itself with status 0 and the exit tables in its log.
RunResult stopped_in_order(ChildProcess& vdoc, int sig, const std::string& what) {
  const RunResult r = vdoc.stop(sig);
  EXPECT_FALSE(r.timed_out) << what;
  EXPECT_EQ(r.signal, 0) << what << r.output;
  EXPECT_EQ(r.status, 0) << what << r.output;
  expect_exit_tables("RIZED.LOG", what);
  return r;
}

// vdoc in text mode in a tmux pane, on the simulated receiver, logging;
// its process id is written to vdoc.pid in dir.
void start_in_pane(TmuxSession& tmux, const std::string& dir) {
  fs::create_directories(dir);
  const std::string vdoc =
      "exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + shell_quote(vdoc_binary()) + " /y=sim /l /t";
  const std::string inner = "echo $$ > vdoc.pid; " + vdoc;
  ASSERT_TRUE(tmux.start(
      "cd " + shell_quote(dir) + " && sh -c " + shell_quote(inner) + "; echo exit status $?; sleep 60", 100, 30));
  ASSERT_TRUE(tmux.wait_query("#{alternate_on}", "1", 15000)) << tmux.capture();
  ASSERT_TRUE(wait_for_file(dir + "/RIZED.LOG", 15000));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a few data rows
}

}  // namespace

TEST(ShutdownSignals, QuitAndHangupEndTheRunInOrderAndRestoreTheTerminal) {
  // A hang-up of its terminal ends the run as a quit does, with the status
  // a shell gives a program that SIGHUP ended.
  struct Case {
    int sig;
    const char* what;
    int status;
  } cases[] = {{SIGQUIT, "SIGQUIT", 0}, {SIGHUP, "SIGHUP", 128 + SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = testing::TempDir() + "/vdoc_" + c.what;
    fs::remove_all(dir);
    TmuxSession tmux;
    start_in_pane(tmux, dir);
    const int pid = std::stoi(read_text(dir + "/vdoc.pid"));
    kill(pid, c.sig);
    ASSERT_TRUE(tmux.wait_for(" bad packets\nexit status " + std::to_string(c.status) + "\n", 15000)) << tmux.capture();
    EXPECT_EQ(tmux.query("#{alternate_on} #{cursor_flag}"), "0 1");
    expect_exit_tables(dir + "/RIZED.LOG", c.what);
  }
}

TEST(ShutdownSignals, AClosedTerminalEndsTheRunInOrder) {
  const std::string dir = testing::TempDir() + "/vdoc_sighup";
  fs::remove_all(dir);
  int pid = -1;
  {
    TmuxSession tmux;
    start_in_pane(tmux, dir);
    pid = std::stoi(read_text(dir + "/vdoc.pid"));
  }  // the terminal goes away: its programs get SIGHUP
  ASSERT_TRUE(process_gone(pid, 15000)) << "vdoc still runs after its terminal has gone";
  expect_exit_tables(dir + "/RIZED.LOG", "SIGHUP");
}

TEST(ShutdownSignals, AHangupWithoutATerminalReopensTheLogAsLogrotateAsks) {
  TempFolder folder;
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim:speed=20", "/l"}), {.dir = folder.path()}));
  ASSERT_TRUE(wait_for_file("RIZED.LOG", 15000));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  fs::rename("RIZED.LOG", "RIZED.LOG.1");  // what logrotate does before its SIGHUP
  vdoc.signal(SIGHUP);
  ASSERT_TRUE(vdoc.wait_for_output("SIGHUP: log reopened\n", 15000)) << vdoc.output();
  ASSERT_TRUE(wait_for_file("RIZED.LOG", 15000));
  EXPECT_TRUE(vdoc.running());
  const std::string rotated = read_text("RIZED.LOG.1");
  const RunResult r = stopped_in_order(vdoc, SIGTERM, "SIGTERM after SIGHUP");
  // The renamed file is let go whole: the tables go into the new one only.
  EXPECT_EQ(read_text("RIZED.LOG.1"), rotated);
  EXPECT_EQ(rotated.find("#  PPS OADEV over "), std::string::npos);
  EXPECT_EQ(rotated.back(), '\n');
  EXPECT_NE(r.output.find(" bad packets\n"), std::string::npos) << r.output;
}

TEST(ShutdownSignals, ACaptureReaderThatQuitsIsAWriteError) {
  TempFolder folder;
  ASSERT_EQ(mkfifo("capture.fifo", 0600), 0);
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim", "/l", "/w=capture.fifo"}), {.dir = folder.path()}));
  // The capture waits for its reader; this one reads a little, then quits.
  const int reader = open("capture.fifo", O_RDONLY);
  ASSERT_GE(reader, 0);
  pollfd p{reader, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 15000), 1);
  char some[64];
  ASSERT_GT(read(reader, some, sizeof some), 0);
  close(reader);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the next writes find no reader
  const RunResult r = stopped_in_order(vdoc, SIGTERM, "capture reader gone");
  EXPECT_NE(r.output.find(" CAPTURE WRITE ERRORS!!!\n"), std::string::npos) << r.output;
}

TEST(ShutdownSignals, StandardOutputIntoAClosedPipeIsAWriteError) {
  TempFolder folder;
  // true quits at once, long before the run prints its summary.
  // The shell only makes the pipe; vdoc's path comes in as its $0.
  run_program({"sh", "-c", "(\"$0\" /y=sim /b=3600 /l; echo $? > status) | true", vdoc_binary()},
              {.dir = folder.path()});
  EXPECT_EQ(read_text("status"), "0\n");
  expect_exit_tables("RIZED.LOG", "standard output closed");
}
