// The vdoc binary's command line, start-up errors and exit summary.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "support/child_process.h"
#include "support/pty_pair.h"
#include "support/tsip_bytes.h"

using namespace vdoc::test;

// An unknown slash option and a bare word end alike: the message names the argument exactly as
// typed, and the status is 1.
TEST(Cli, RejectedOptionPrintsUsageAndExits1) {
  const RunResult q = run_vdoc({"/q"});
  EXPECT_EQ(q.status, 1);
  EXPECT_NE(q.output.find("*** ERROR: Invalid command line option: /q\n"), std::string::npos);
  // rfind with position 0 can match at the very start and nowhere else, so 0 means the output
  // begins with the banner.
  EXPECT_EQ(q.output.rfind("Vellacor's Disciplined Oscillator Control Program\n", 0), 0u);
  EXPECT_NE(q.output.find("   /vl    - large video screen (mode 263: 1280x960)\n"), std::string::npos);

  const RunResult foo = run_vdoc({"foo"});
  EXPECT_EQ(foo.status, 1);
  EXPECT_NE(foo.output.find("*** ERROR: Invalid command line option: foo\n"), std::string::npos);
}

// The refused argument comes last on purpose: options that would act if handled one by one stand
// before it, so the run must judge the whole line before it acts on any of it.
TEST(Cli, ARefusedArgumentOpensAndSendsNothing) {
  PtyPair pty;
  const std::string dir = testing::TempDir() + "/vdoc_cli_log";
  for (const char* refused : {"/q", "--daemon", "/l=abc"}) {
    // Removed before each pass, so a log left by an earlier argument or test run can't be taken
    // for this one's.
    std::filesystem::remove_all(dir);
    // /l and /+ before it would create the log and send a PPS setting.
    const RunResult r = run_vdoc({"/l", "/+", "/y=" + pty.slave_path(), refused}, {.dir = dir});
    EXPECT_EQ(r.status, 1) << refused;
    EXPECT_FALSE(std::filesystem::exists(dir + "/RIZED.LOG")) << refused;
  }
  // Checked once after the loop: the pty outlives the three runs, so a byte sent by any of them
  // would turn up here.
  EXPECT_TRUE(pty.receive(1, 300).empty());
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
  EXPECT_NE(r.output.find("211 packets.  0 bad packets\n"), std::string::npos);
}

// Help prints the same banner and option list as a rejected option; what sets it apart is status 0
// and no ERROR line.
TEST(Cli, HelpAndVersionExit0AndTouchNothing) {
  PtyPair pty;
  const std::string dir = testing::TempDir() + "/vdoc_cli_help";
  std::filesystem::remove_all(dir);
  // /l and /+ before the word would create the log and send a PPS setting.
  const RunResult help = run_vdoc({"/l", "/+", "/y=" + pty.slave_path(), "--help"}, {.dir = dir});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Vellacor's Disciplined Oscillator Control Program\n", 0), 0u);
  EXPECT_NE(help.output.find("Valid options are:\n   /2     - Use COM2\n"), std::string::npos);
  EXPECT_EQ(help.output.find("ERROR"), std::string::npos);

  const RunResult version = run_vdoc({"/l", "/y=" + pty.slave_path(), "--version"}, {.dir = dir});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("vdoc 0.05 - 27 Jan 2009\n", 0), 0u);

  EXPECT_TRUE(pty.receive(1, 300).empty());
  EXPECT_FALSE(std::filesystem::exists(dir + "/RIZED.LOG"));
}

// In "   /2     - Use COM2" the dash is at offset 10, so " - " starts at offset 9. Every line
// after the heading is held to that column.
TEST(Cli, UsageTextDashesLineUp) {
  const RunResult r = run_vdoc({"--help"});
  size_t at = r.output.find("Valid options are:\n");
  ASSERT_NE(at, std::string::npos);
  int lines = 0;
  // Each step moves to the character after the next newline. The newline that ends the text puts
  // at equal to the size, which ends the loop.
  for (at = r.output.find('\n', at) + 1; at < r.output.size(); at = r.output.find('\n', at) + 1, ++lines)
    EXPECT_EQ(r.output.compare(at + 9, 3, " - "), 0) << r.output.substr(at, r.output.find('\n', at) - at);
  // Without a minimum count, a heading followed by no options would pass.
  EXPECT_GE(lines, 18);
}

TEST(Cli, ASecondVdocOnThePortIsNamed) {
  PtyPair pty;
  ChildProcess first;
  ASSERT_TRUE(first.start(vdoc_command({"/y=" + pty.slave_path(), "/b"})));
  // The second vdoc may start only once the first is sending; otherwise it could get the port
  // itself and there would be no conflict to report.
  ASSERT_TRUE(pty.wait_for_sender());
  const RunResult second = run_vdoc({"/y=" + pty.slave_path()});
  first.stop(SIGTERM);
  EXPECT_EQ(second.status, 1);
  // The expected text stops at "(pid " because the number differs from run to run.
  EXPECT_NE(second.output.find(pty.slave_path() + ": device busy: held by another vdoc, vdoc (pid "),
            std::string::npos)
      << second.output;
  EXPECT_EQ(second.output.find("ModemManager"), std::string::npos);
}
