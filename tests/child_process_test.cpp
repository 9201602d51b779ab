// The tests' way of running other programs: what reaches the child, and
// what comes back when it exits, dies of a signal or outlives its deadline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/child_process.h"
#include "support/tsip_bytes.h"

using namespace vdoc::test;

TEST(ChildProcess, ArgumentsInputFolderAndEnvironmentReachTheChild) {
  // No shell between: blanks, quotes and dollars arrive as they are.
  RunResult r = run_program({"printf", "%s|", "a 'b' \"c\"", "$HOME;*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "a 'b' \"c\"|$HOME;*|");

  r = run_program({"cat"}, {.input = std::string("line one\n\0two", 13)});
  EXPECT_EQ(r.output, std::string("line one\n\0two", 13));
  EXPECT_EQ(run_program({"cat"}).output, "");  // no input: an empty one, never the test's own

  const std::string dir = testing::TempDir() + "made/below";
  r = run_program({"pwd", "-P"}, {.dir = dir});
  EXPECT_EQ(r.output, std::filesystem::canonical(dir).string() + "\n");

  setenv("VDOC_CHILD_GONE", "x", 1);
  setenv("VDOC_CHILD_KEPT", "kept", 1);
  r = run_program({"env"}, {.env = {"VDOC_CHILD_GONE", "VDOC_CHILD_NEW=new value"}});
  EXPECT_EQ(r.output.find("VDOC_CHILD_GONE"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nVDOC_CHILD_KEPT=kept\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nVDOC_CHILD_NEW=new value\n"), std::string::npos) << r.output;

  r = run_program({"sh", "-c", "echo out; echo err >&2"}, {.error_file = testing::TempDir() + "err"});
  EXPECT_EQ(r.output, "out\n");
  EXPECT_EQ(read_text(testing::TempDir() + "err"), "err\n");
}

TEST(ChildProcess, ExitSignalAndDeadlineAreToldApart) {
  struct Case {
    const char* name;
    void (*body)();
    int status, signal;
  };
  const Case cases[] = {
      {"exit 7", [] { _exit(7); }, 7, 0},
      {"segmentation fault", [] { raise(SIGSEGV); }, -1, SIGSEGV},
      {"terminated", [] { raise(SIGTERM); }, -1, SIGTERM},
  };
  for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    if (c.signal == SIGSEGV) continue;  // the address sanitizer owns that signal
#endif
    ChildProcess child;
    ASSERT_TRUE(child.start(c.body));
    const RunResult r = child.finish();
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.signal, c.signal) << c.name;
    EXPECT_FALSE(r.timed_out) << c.name;
  }

  // A child that hangs is killed at its deadline, with what it said so far;
  // so is whatever it started in its process group.
  const auto start = std::chrono::steady_clock::now();
  const RunResult hung =
      run_program({"sh", "-c", "echo started; (sleep 0.6; echo late > late.txt) & sleep 30"}, {.timeout_ms = 300});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(hung.timed_out);
  EXPECT_EQ(hung.signal, SIGKILL);
  EXPECT_EQ(hung.output, "started\n");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(std::filesystem::exists("late.txt"));

  const RunResult missing = run_program({"/nonexistent/program"});
  EXPECT_EQ(missing.status, 127);
}

TEST(ChildProcess, ARunningChildIsReadLineByLineAndStopped) {
  ChildProcess child;
  ASSERT_TRUE(child.start({"sh", "-c", "echo first; echo second; trap 'echo bye; exit 3' TERM; while :; do sleep 0.05; done"}));
  std::string line;
  ASSERT_TRUE(child.read_line(line, 5000));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(child.read_line(line, 5000));
  EXPECT_EQ(line, "second");
  EXPECT_FALSE(child.wait(200));  // still running
  EXPECT_TRUE(child.running());
  const RunResult r = child.stop(SIGTERM);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output, "first\nsecond\nbye\n");
}
