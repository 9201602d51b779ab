// ADEV input from a file of readings: the two passes, the window, the
// joints, the console trace and the wait for a key.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "adev/adev_file.h"
#include "adev/adev_q.h"
#include "state/options.h"
#include "support/adev_samples.h"
#include "support/child_process.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

struct FileRun {
  std::string output;
  std::vector<float> pps;  // ns, oldest first
};

// Reads the file as start-up does with /x, in a run without a keyboard.
FileRun read_adev(const std::string& name, const std::string& text) {
  prepare_adev_screen('m');
  options.batch = true;
  const std::string path = write_temp_file(name, text);
  adev_mode.adev_from_file = true;
  testing::internal::CaptureStdout();
  adev_read_file(path);
  FileRun r{testing::internal::GetCapturedStdout(), {}};
  const std::string head = "opening adev file: " + path + "\n";
  EXPECT_EQ(r.output.substr(0, head.size()), head);
  r.output.erase(0, head.size());
  for (int32_t k = 0; k < adev_state.adev_q_count; ++k) r.pps.push_back(static_cast<float>(adev_get_sample(ADEV_KIND_PPS, k)));
  return r;
}

// The two lines that close the trace: the window and what passed it, and
// where to go for the rest.
std::string limits(long accepted, long readings, const std::string& window) {
  std::string lines = " every reading, any kind of deviation, with bounds: vdoc-stab FILE (man vdoc-stab)\n";
  if (readings == 0) return lines;
  return " accepted " + std::to_string(accepted) + " of " + std::to_string(readings) + " readings: " + window +
         "; the tables use the newest 22000\n" + lines;
}

void expect_samples(const FileRun& r, const std::vector<double>& ns) {
  ASSERT_EQ(r.pps.size(), ns.size());
  for (size_t k = 0; k < ns.size(); ++k) EXPECT_NEAR(r.pps[k], ns[k], 1e-4) << "sample " << k;
}

}  // namespace

TEST(AdevFile, ReadingsInsideTheWindowAreTakenUnchanged) {
  const FileRun r = read_adev("adev_inside.txt", "2e-08\n; a comment\n3e-08\n# another\n* and another\n4e-08\n");
  EXPECT_EQ(r.output,
            " min=2e-08  max=4e-08 trend=3\n"
            "opened adev file\n"
            "2e-08 -> 2e-08 -> 2e-08\n"
            "3e-08 -> 3e-08 -> 3e-08\n"
            "4e-08 -> 4e-08 -> 4e-08\n" +
                limits(3, 3, "0 <= |0 - reading| < 8e-08") + "\a");
  expect_samples(r, {20, 30, 40});
  EXPECT_FLOAT_EQ(static_cast<float>(adev_get_sample(ADEV_KIND_OSC, 2)), 40);  // OSC holds c * 1e9 / 100, times 100
  EXPECT_TRUE(adev_mode.adev_from_file);
  EXPECT_EQ(adev_mode.adev_period, 10);
  EXPECT_EQ(adev_state.adev_pps_refresh, 10);
  EXPECT_EQ(adev_state.adev_osc_refresh, 10);
}

TEST(AdevFile, LeavingAtTheTopWithoutPassingBelowStaysSkipped) {
  const FileRun r = read_adev("adev_skip3.txt", "6e-08\n7e-08\n8e-08\n9e-08\n1e-07\n1e-08\n2e-08\n");
  EXPECT_EQ(r.output,
            " min=1e-08  max=1e-07 trend=5\n"
            "opened adev file\n"
            "6e-08 -> 6e-08 -> 6e-08\n"
            "7e-08 -> 7e-08 -> 7e-08\n"
            "8e-08 -> 8e-08 -> 8e-08\n"
            "9e-08 -> 9e-08 -> 9e-08\n"
            "1e-07 -> 1e-07 ->  skip1  add=9e-08  sub=0\n"
            "1e-08 -> 1e-08 -> skip3\n"
            "2e-08 -> 2e-08 -> skip3\n" +
                limits(4, 7, "5e-09 <= |0 - reading| < 9.5e-08") + "\a");
  expect_samples(r, {60, 70, 80, 90});
}

TEST(AdevFile, EveryJointContinuesTheSeries) {
  // Two wraps at the top: out at 1e-7, below at 1e-9 / 2e-9, back inside.
  const FileRun r = read_adev("adev_joints.txt",
                              "2e-08\n3e-08\n1e-07\n1e-09\n4e-08\n5e-08\n1e-07\n2e-09\n6e-08\n7e-08\n");
  EXPECT_EQ(r.output,
            " min=1e-09  max=1e-07 trend=6\n"
            "opened adev file\n"
            "2e-08 -> 2e-08 -> 2e-08\n"
            "3e-08 -> 3e-08 -> 3e-08\n"
            "1e-07 -> 1e-07 ->  skip1  add=3e-08  sub=0\n"
            "1e-09 -> 1e-09 ->  skip2:  add=3e-08  sub=0\n"
            "4e-08 -> 4e-08 ->  (new sub=4e-08)  3e-08\n"
            "5e-08 -> 5e-08 -> 4e-08\n"
            "1e-07 -> 1e-07 ->  skip1  add=4e-08  sub=4e-08\n"
            "2e-09 -> 2e-09 ->  skip2:  add=4e-08  sub=4e-08\n"
            "6e-08 -> 6e-08 ->  (new sub=6e-08)  4e-08\n"
            "7e-08 -> 7e-08 -> 5e-08\n" +
                limits(6, 10, "5e-09 <= |0 - reading| < 9.5e-08") + "\a");
  expect_samples(r, {20, 30, 30, 40, 40, 50});
}

TEST(AdevFile, FallingSeriesIsMeasuredDownFromItsMaximum) {
  // Outside the plain window and falling: ref = max, window 5e-9 .. (max - min) - 5e-9.
  const FileRun r = read_adev("adev_falling.txt", "1.2e-07\n1e-07\n8e-08\n6e-08\n");
  EXPECT_EQ(r.output,
            " min=6e-08  max=1.2e-07 trend=-2\n"
            "opened adev file\n"
            "1.2e-07 -> 0 ->  skip0:  add=0  sub=0\n"
            "1e-07 -> 2e-08 -> 2e-08\n"
            "8e-08 -> 4e-08 -> 4e-08\n"
            "6e-08 -> 6e-08 ->  skip1  add=4e-08  sub=0\n" +
                limits(2, 4, "5e-09 <= |1.2e-07 - reading| < 5.5e-08") + "\a");
  expect_samples(r, {20, 40});
}

TEST(AdevFile, EmptyFilesAndFilesOfComments) {
  for (const char* text : {"", "; only\n# comments\n*here\n"}) {
    const FileRun r = read_adev("adev_empty.txt", text);
    EXPECT_EQ(r.output, " min=1e+50  max=-1e+50 trend=0\nopened adev file\n" + limits(0, 0, "") + "\a") << text;
    EXPECT_EQ(adev_state.adev_q_count, 0);
    EXPECT_EQ(adev_mode.adev_period, 10);
  }
}

TEST(AdevFile, UnreadableFileFallsBackToLiveData) {
  prepare_adev_screen('m');
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/DADOVUV4.", "No such file or directory"},
      {testing::TempDir(), "not a regular file (a directory)"},
  };
  for (const auto& [name, reason] : cases) {
    adev_mode.adev_from_file = true;
    testing::internal::CaptureStdout();
    adev_read_file(name);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "opening adev file: " + name + "\ncannot open adev file " + name + ": " + reason + "\n");
    EXPECT_FALSE(adev_mode.adev_from_file) << name;
    EXPECT_EQ(adev_mode.adev_period, 1) << name;
    EXPECT_EQ(adev_state.adev_pps_refresh, 0) << name;
  }
}

TEST(AdevFile, LinesWithoutAReadingAreIgnoredAndCounted) {
  // Blank lines pass silently; text, a number that is not finite, and the
  // tail of an overlong line never become readings (ignoring them is our
  // choice: a reading repeated or made up would distort the deviations).
  const std::string overlong = "3e-08" + std::string(120, ' ') + "9e-08\n";
  const std::string nul_line("\0x\n", 3);  // must not swallow the line after it
  const FileRun r =
      read_adev("adev_unreadable.txt", "2e-08\n\n  \r\nabc\nnan\n" + overlong + "inf\n" + nul_line + "4e-08\r\n");
  EXPECT_EQ(r.output,
            " min=2e-08  max=4e-08 trend=3\n"
            " 3 lines without a reading ignored\n"
            "opened adev file\n"
            "2e-08 -> 2e-08 -> 2e-08\n"
            "3e-08 -> 3e-08 -> 3e-08\n"
            "4e-08 -> 4e-08 -> 4e-08\n" +
                limits(3, 3, "0 <= |0 - reading| < 8e-08") + "\a");
  expect_samples(r, {20, 30, 40});
}

TEST(AdevFile, LongLinesAreReadWhole) {
  // A reading after a wide indent, and one written with many digits: cut
  // short, the first would be lost and the second read as 2 s.
  const std::string indented = std::string(150, ' ') + "3e-08\n";
  const std::string many_digits = "2." + std::string(150, '0') + "e-08\n";
  const std::string beyond_any_reading = std::string(70000, '4') + "e-80\n";
  const FileRun r = read_adev("adev_long.txt", many_digits + indented + beyond_any_reading + "4e-08\n");
  EXPECT_EQ(r.output.substr(0, r.output.find("opened")),
            " min=2e-08  max=4e-08 trend=3\n"
            " 1 lines without a reading ignored\n");
  expect_samples(r, {20, 30, 40});
}

TEST(AdevFile, OnlyTheNewest22000ReadingsAreKept) {
  std::string text;
  char line[32];
  for (int k = 0; k < 22005; ++k) {
    std::snprintf(line, sizeof line, "%.12e\n", 1e-8 + 1e-12 * k);
    text += line;
  }
  const FileRun r = read_adev("adev_many.txt", text);
  EXPECT_EQ(adev_state.adev_q_count, 22000);
  EXPECT_NEAR(r.pps.front(), 10.005, 1e-4);
  EXPECT_NEAR(r.pps.back(), 32.004, 1e-4);
}

// Without a keyboard (standard input not a terminal) start-up goes on at once.
TEST(AdevFile, ProgramWithoutKeyboardDoesNotWait) {
  const std::string path = write_temp_file("adev_nokey.txt", "2e-08\n3e-08\n");
  const RunResult r = run_vdoc({"/x=" + path, "/y=/nonexistent/ttyUSB9"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("opened adev file\n2e-08 -> 2e-08 -> 2e-08\n3e-08 -> 3e-08 -> 3e-08\n" +
                          limits(2, 2, "0 <= |0 - reading| < 6e-08") + "\a"),
            std::string::npos);
  EXPECT_NE(r.output.find("*** ERROR: No serial port found."), std::string::npos);
}

namespace {

// Everything the child writes until its pty is quiet for quiet_ms.
std::string read_until_quiet(int fd, int quiet_ms) {
  std::string out;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, quiet_ms) > 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

// On a terminal the trace stays until one key is pressed, unechoed; Ctrl-C
// there ends the program as it would anywhere else; a batch run never waits.
TEST(AdevFile, ProgramOnATerminalWaitsForOneKey) {
  struct Case {
    const char* name;
    bool batch;
    char key;
    bool waits;
    bool interrupted;
  };
  const Case cases[] = {
      {"a key", false, 'k', true, false},
      {"Ctrl-C", false, 0x03, true, true},
      {"batch run", true, 'k', false, false},
  };
  const std::string path = write_temp_file("adev_key.txt", "2e-08\n3e-08\n");
  const std::string binary = vdoc_binary();
  const std::string arg_x = "/x=" + path;
  for (const Case& c : cases) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const char* batch = c.batch ? "/b" : nullptr;  // the list ends early without it
      execl(binary.c_str(), binary.c_str(), arg_x.c_str(), "/y=/nonexistent/ttyUSB9", batch,
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string before = read_until_quiet(master, 1000);
    EXPECT_NE(before.find("3e-08 -> 3e-08 -> 3e-08\r\n"), std::string::npos) << c.name << ": " << before;
    EXPECT_NE(before.find("(man vdoc-stab)\r\n\a"), std::string::npos) << c.name << ": " << before;
    EXPECT_EQ(before.find("No serial port") == std::string::npos, c.waits) << c.name << ": " << before;
    ASSERT_EQ(::write(master, &c.key, 1), 1);
    const std::string after = read_until_quiet(master, 5000);
    int status = 0;
    waitpid(pid, &status, 0);
    ::close(master);
    if (c.waits) {
      EXPECT_EQ(after.find(c.key), std::string::npos) << c.name << ": echoed " << after;
    }
    if (c.interrupted) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.name;
      EXPECT_EQ(after.find("No serial port"), std::string::npos) << c.name << ": " << after;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
      EXPECT_NE((before + after).find("*** ERROR: No serial port found."), std::string::npos) << c.name;
    }
  }
}
