// A receiver over the network: tbsim's pseudo-terminal served by a real
// ser2net, read by vdoc with /y=tcp:HOST:PORT through restarts and a link
// that goes silent; and the start-up errors when nothing can be reached.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/exit_summary.h"
#include "support/log_lines.h"
#include "support/net_peer.h"
#include "support/child_process.h"
#include "support/ser2net_peer.h"
#include "support/tsip_bytes.h"

using namespace vdoc::test;

namespace {

// tbsim, ser2net serving its pseudo-terminal, and vdoc reading ser2net.
struct RemoteRun {
  std::string dir;
  std::string slave;  // tbsim's device
  ChildProcess sim, vdoc;
  Ser2net ser2net;

  explicit RemoteRun(const std::string& name) : dir(testing::TempDir() + "/" + name) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ser2net.dir = dir;
    ser2net.port = free_tcp_port();
  }
  // False when one of the three did not start.
  bool start() {
    return sim.start({tbsim_binary(), "--seed=5", "--trace"},
                     {.error_file = dir + "/tbsim.err", .timeout_ms = 120000}) &&
           sim.read_line(slave, 5000) && ser2net.start(slave) &&
           vdoc.start(vdoc_command({"/y=tcp:127.0.0.1:" + std::to_string(ser2net.port), "/l"}),
                      {.dir = dir, .error_file = dir + "/vdoc.err", .timeout_ms = 120000});
  }
  // Stops vdoc, then ser2net; vdoc's standard output.
  std::string stop() {
    const RunResult r = vdoc.stop(SIGINT);
    EXPECT_EQ(r.status, 0) << r.output;
    ser2net.stop();
    return r.output;
  }
  std::string errors() const { return read_text(dir + "/vdoc.err"); }
  // The commands tbsim has heard so far.
  size_t heard() const {
    std::istringstream in(read_text(dir + "/tbsim.err"));
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("heard ", 0) == 0;
    return n;
  }
  LogLines log() const { return read_log(dir + "/RIZED.LOG"); }
};

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(s * 1000))); }

// The rows' times of week, in the order logged.
std::vector<long> row_tows(const LogLines& log) {
  std::vector<long> tows;
  for (const std::string& row : log.rows) tows.push_back(std::strtol(row.c_str() + 8, nullptr, 10));
  return tows;
}

// Rows a second apart but for `gaps` breaks; every break is a step forward.
void expect_rows_with_gaps(const std::vector<long>& tows, int gaps) {
  int breaks = 0;
  for (size_t i = 1; i < tows.size(); ++i) {
    EXPECT_GT(tows[i], tows[i - 1]);
    breaks += tows[i] != tows[i - 1] + 1;
  }
  EXPECT_LE(breaks, gaps);
}

}  // namespace

TEST(TcpReceiver, ThroughSer2netWithARestartInBetween) {
  RemoteRun run("tcp_restart");
  ASSERT_TRUE(run.start()) << read_text(run.dir + "/ser2net.err");
  sleep_s(6);
  const size_t before = run.log().rows.size();
  const size_t heard_before = run.heard();
  run.ser2net.stop();
  sleep_s(2.5);  // vdoc's attempts meanwhile are refused
  ASSERT_TRUE(run.ser2net.start(run.slave)) << read_text(run.dir + "/ser2net.err");
  sleep_s(6);
  const std::string out = run.stop();

  // vdoc's requests reach the receiver through ser2net, before and after.
  EXPECT_GT(heard_before, 5u);
  EXPECT_GT(run.heard(), heard_before + 2);

  const std::vector<long> tows = row_tows(run.log());
  EXPECT_GE(before, 4u);
  EXPECT_GE(tows.size(), before + 4) << "no rows after ser2net came back";
  // One break for the first fix of the time, one for the outage.
  expect_rows_with_gaps(tows, 2);
  EXPECT_NE(out.find("*** 1 serial reconnects"), std::string::npos) << out;
  const std::string err = run.errors();
  EXPECT_NE(err.find("tcp:127.0.0.1:" + std::to_string(run.ser2net.port) + ": serial device lost"), std::string::npos)
      << err;
}

// ser2net stopped (SIGSTOP) keeps the connection open and sends nothing, as
// a link that died without a word: vdoc notices within the silence limit,
// reconnects, and carries on once ser2net runs again.
TEST(TcpReceiver, ASilentLinkIsNoticedAndReopened) {
  RemoteRun run("tcp_silent");
  ASSERT_TRUE(run.start()) << read_text(run.dir + "/ser2net.err");
  sleep_s(4);
  run.ser2net.proc.signal(SIGSTOP);
  sleep_s(8);
  EXPECT_EQ(run.errors().find("serial device lost"), std::string::npos) << "too early";
  sleep_s(4);
  EXPECT_NE(run.errors().find("serial device lost"), std::string::npos);
  const size_t during = run.log().rows.size();
  run.ser2net.proc.signal(SIGCONT);
  sleep_s(5);
  const std::string out = run.stop();

  EXPECT_GE(run.log().rows.size(), during + 3) << "no rows after the link came back";
  EXPECT_NE(out.find("serial reconnects"), std::string::npos) << out;
}

TEST(TcpReceiver, StartUpErrorsNameTheCause) {
  const int closed = free_tcp_port();
  const struct {
    std::string path, message;
  } cases[] = {
      {"tcp:127.0.0.1:" + std::to_string(closed),
       "*** ERROR: Cannot reach the receiver: tcp:127.0.0.1:" + std::to_string(closed) + ": connection refused"},
      {"tcp:no-such-host.invalid:4001",
       "*** ERROR: Cannot reach the receiver: tcp:no-such-host.invalid:4001: unknown host no-such-host.invalid"},
      {"tcp:127.0.0.1", "*** ERROR: Cannot reach the receiver: tcp:127.0.0.1: '127.0.0.1' is not a port number"},
      {"tcp::4001", "*** ERROR: Cannot reach the receiver: tcp::4001: ':4001' names no host"},
  };
  for (const auto& c : cases) {
    const RunResult r = run_vdoc({"/y=" + c.path, "/b=2"});
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}
