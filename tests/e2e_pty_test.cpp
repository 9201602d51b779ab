// tbsim on a real pseudo-terminal: alone, driven by the test, and with vdoc
// on the other side.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/child_process.h"
#include "support/exit_summary.h"
#include "support/tsip_packets.h"

using namespace vdoc::test;

namespace {

int open_raw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// Reads from the line for ms milliseconds.
Bytes listen(int fd, int ms) {
  Bytes got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    uint8_t buf[1024];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.insert(got.end(), buf, buf + n);
  }
  return got;
}

void say(int fd, const Bytes& b) { ASSERT_EQ(write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size())); }

int count(const std::vector<Frame>& frames, const std::string& name) {
  int n = 0;
  for (const Frame& f : frames) n += frame_name(f) == name;
  return n;
}

}  // namespace

TEST(E2ePty, TbsimSpeaksTsipOnAPseudoTerminal) {
  const std::string err = testing::TempDir() + "/tbsim_alone.err";
  ChildProcess sim;
  ASSERT_TRUE(sim.start({tbsim_binary(), "--speed=10", "--seconds=40", "--trace", "--seed=4"}, {.error_file = err}));
  std::string slave;
  ASSERT_TRUE(sim.read_line(slave, 5000));
  ASSERT_EQ(slave.rfind("/dev/", 0), 0u) << slave;
  const int fd = open_raw(slave);
  ASSERT_GE(fd, 0) << slave;

  // Ten simulated seconds a second: pairs of timing reports.
  std::vector<Frame> frames = complete_packets(listen(fd, 2000));
  EXPECT_GE(count(frames, "8F-AB"), 12);
  EXPECT_LE(count(frames, "8F-AB"), 26);
  EXPECT_LE(std::abs(count(frames, "8F-AB") - count(frames, "8F-AC")), 1);

  // Requests are answered at once, unknown packets refused.
  say(fd, concat({frame(0x1F, Bytes{}), frame(0x77, Bytes{0x01}), frame(0x8E, Bytes{0xA2, 0x03})}));
  frames = complete_packets(listen(fd, 300));
  EXPECT_EQ(count(frames, "45"), 1);
  EXPECT_EQ(count(frames, "13"), 1);
  EXPECT_EQ(count(frames, "8F-A2"), 1);

  // A program that closes the line and opens it again finds tbsim there.
  close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int again = open_raw(slave);
  ASSERT_GE(again, 0);
  frames = complete_packets(listen(again, 600));
  EXPECT_GE(count(frames, "8F-AC"), 3);
  close(again);

  // --seconds ends the run; the trace lists what was heard.
  EXPECT_EQ(sim.finish().status, 0);
  const std::string trace = read_text(err);
  EXPECT_NE(trace.find(" 1F\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" 77 01 refused\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" 8E-A2 03\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("tbsim: 40 seconds, 3 commands, 1 refused"), std::string::npos) << trace;
}

TEST(E2ePty, TbsimRejectsBadSettingsWithItsUsage) {
  const RunResult r = run_program({tbsim_binary(), "--faults=meteor@10"}, {.timeout_ms = 5000});
  EXPECT_EQ(r.status, 2);
  const std::string& text = r.output;
  EXPECT_NE(text.find("tbsim: unknown fault 'meteor'"), std::string::npos) << text;
  EXPECT_NE(text.find("Usage: tbsim"), std::string::npos);
}

// vdoc on tbsim's line. Needs vdoc's driver for real serial devices; until
// it is in, make_serial_device refuses a pty path and the test is skipped.
TEST(E2ePty, VdocMonitorsTbsimOverAPseudoTerminal) {
  const std::string dir = testing::TempDir() + "/vdoc_on_tbsim";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ChildProcess sim;
  ASSERT_TRUE(sim.start({tbsim_binary(), "--speed=4", "--trace", "--survey=30", "--warmup=10"},
                        {.error_file = dir + "/tbsim.err"}));
  std::string slave;
  ASSERT_TRUE(sim.read_line(slave, 5000));

  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + slave, "/l"}), {.dir = dir, .error_file = dir + "/vdoc.err"}));
  if (vdoc.wait(2000)) {
    const std::string& early = vdoc.output();
    ASSERT_NE(early.find("*** ERROR: No serial port found."), std::string::npos) << early;
    FAIL() << "vdoc cannot open the pseudo-terminal:\n" << early;
  }
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const RunResult stopped = vdoc.stop(SIGTERM);
  EXPECT_EQ(stopped.status, 0);
  const std::string& out = stopped.output;
  sim.stop(SIGTERM);

  // About 32 simulated seconds: two timing reports each, and the answers.
  ExitSummary s;
  ASSERT_TRUE(exit_summary(out, s)) << out;
  EXPECT_GE(s.packets, 40u) << out;
  EXPECT_EQ(s.bad, 0u) << out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/RIZED.LOG"));

  // The start-up requests reached the receiver first, in their order, and
  // none was refused; the query cycle's requests followed.
  const std::string trace = read_text(dir + "/tbsim.err");
  if (trace.find("heard") == std::string::npos) FAIL() << "vdoc sent nothing";
  const char* startup[] = {" 8E-A5 00 55 00 00\n", " 35 13 03 01 08\n", " 8E-AB\n", " 1C 01\n", " 1C 03\n", " 26\n",
                           " 27\n",  " 3A 00\n", " 3C 00\n", " 3B 00\n", " 70\n", " 1F\n", " 8E-41\n", " 8E-42\n",
                           " 8E-A2\n", " 8E-4A\n"};
  size_t at = 0;
  for (const char* line : startup) {
    const size_t found = trace.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order:" << line << trace;
    at = found;
  }
  for (size_t line = 0, end; (end = trace.find('\n', line)) != std::string::npos; line = end + 1)
    EXPECT_FALSE(trace.compare(line, 6, "heard ") == 0 && trace.compare(end - 8, 8, " refused") == 0)
        << trace.substr(line, end - line);
  EXPECT_NE(trace.find(" 29\n", at), std::string::npos) << "no query cycle step 2 (almanac health)";
}
