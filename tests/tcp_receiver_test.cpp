// A receiver over the network: tbsim's pseudo-terminal served by a real
// ser2net, read by vdoc with /y=tcp:HOST:PORT through restarts and a link
// that goes silent; and the start-up errors when nothing can be reached.
#include <signal.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "support/exit_summary.h"
#include "support/http_client.h"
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

// A server whose own serial port is missing, as ser2net is then: the first
// connection it accepts stays silent, every later one gets ser2net's error
// text and is closed. vdoc shows "connected, no receiver data", never takes
// the text for the receiver's data or the connection for the receiver being
// back, backs off between attempts, and its last word names the server.
TEST(TcpReceiver, AServerWithoutItsReceiverIsNotTheReceiverBack) {
  const std::string dir = empty_test_folder("tcp_no_receiver");
  const int port = free_tcp_port(), status_port = free_tcp_port();
  const int listener = listen_local(port);
  ASSERT_GE(listener, 0);
  const std::string text = "Device open failure: /dev/ttyUSB0: No such file or directory\r\n";
  std::atomic<bool> release_first{false}, stop{false};
  std::atomic<int> connections{0};
  std::vector<std::chrono::steady_clock::time_point> accepted;  // the server thread's, read after join
  std::thread server([&] {
    int first = -1;
    while (!stop.load()) {
      pollfd p{listener, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        if (first >= 0 && release_first.load()) {
          close(first);
          first = -1;
        }
        continue;
      }
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      accepted.push_back(std::chrono::steady_clock::now());
      connections.fetch_add(1);
      if (accepted.size() == 1) {
        first = fd;
        continue;
      }
      [[maybe_unused]] const ssize_t w = write(fd, text.data(), text.size());
      close(fd);
    }
    if (first >= 0) close(first);
  });

  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=tcp:127.0.0.1:" + std::to_string(port), "/n=" + std::to_string(status_port)}),
                         {.dir = dir, .error_file = dir + "/vdoc.err", .timeout_ms = 110000}));
  ASSERT_TRUE(wait_for_server(status_port, 20000));
  // Connected, silent for 5 s: its own state in the status and the metrics.
  bool no_data = false;
  const auto quiet_end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  HttpReply status;
  while (!no_data && std::chrono::steady_clock::now() < quiet_end) {
    status = http_get(status_port, "/status.json");
    no_data = status.body.find("\"no_data\":true") != std::string::npos;
    if (!no_data) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(no_data) << status.body;
  EXPECT_NE(status.body.find("\"receiver_link\":\"connected_no_data\""), std::string::npos) << status.body;
  EXPECT_NE(http_get(status_port, "/metrics").body.find("vdoc_connected_no_data 1"), std::string::npos);

  // Then the server's error text, connection after connection: attempts 1,
  // 2, 4 and 8 s apart.
  release_first.store(true);
  // Six connections: the silent one, then attempts after 1, 2, 4 and 8 s.
  const auto backoff_end = std::chrono::steady_clock::now() + std::chrono::seconds(70);
  while (connections.load() < 6 && std::chrono::steady_clock::now() < backoff_end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const RunResult v = vdoc.stop(SIGTERM);
  stop.store(true);
  server.join();
  close(listener);

  const std::string err = read_text(dir + "/vdoc.err");
  EXPECT_NE(err.find("tcp:127.0.0.1:" + std::to_string(port) +
                     ": the server says: Device open failure: /dev/ttyUSB0: No such file or directory\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("the server says", err.find("the server says") + 1), std::string::npos) << "said once:\n" << err;
  EXPECT_EQ(err.find("serial device back"), std::string::npos) << err;
  EXPECT_EQ(v.output.find("serial reconnects"), std::string::npos) << v.output;
  EXPECT_NE(v.output.find("*** No packets from the receiver through tcp:127.0.0.1:" + std::to_string(port) +
                          ": does the server there reach the receiver"),
            std::string::npos)
      << v.output;
  // The first connection, its 10 s of silence, then attempts backing off.
  ASSERT_GE(accepted.size(), 6u) << err;
  for (size_t i = 2; i + 1 < accepted.size(); ++i) {
    const double gap = std::chrono::duration<double>(accepted[i + 1] - accepted[i]).count();
    const double before = std::chrono::duration<double>(accepted[i] - accepted[i - 1]).count();
    EXPECT_GT(gap, before * 1.5) << "attempt " << i + 1;
  }
}
