// A real gpsd reading vdoc's relay of tbsim, as a user would run it to keep
// the computer's time: gpsd decodes the stream, every fix it reports has the
// receiver's time, and none of the packets it sends to configure the
// receiver reach it. gpsd runs in the test's own IPC namespace, so that its
// shared-memory clocks never reach the machine's time daemons.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/harness.h"
#include "support/net_peer.h"
#include "support/time_daemons.h"
#include "support/timing_reports.h"
#include "core/options.h"
#include "support/tsip_packets.h"

using namespace vdoc::test;

namespace {

// A packet as tbsim's trace writes it: "8E-A5 00 55 00 00", "1F".
std::string trace_text(const Frame& f) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", f.id);
  std::string text = hex;
  size_t i = 0;
  if (f.id == 0x8E && !f.body.empty()) {
    std::snprintf(hex, sizeof hex, "-%02X", f.body[i++]);
    text += hex;
  }
  for (; i < f.body.size(); ++i) {
    std::snprintf(hex, sizeof hex, " %02X", f.body[i]);
    text += hex;
  }
  return text;
}

// Every command vdoc sends by itself: the start-up requests and a whole
// query cycle, run in this process on plain primary timing reports.
std::set<std::string> own_commands() {
  vdoc::options.relay = true;  // what vdoc configures while relaying
  prepare_program();
  Bytes input = sync_end;
  for (uint32_t i = 0; i < 30; ++i) {
    Primary p;
    p.tow += i;
    p.seconds = static_cast<uint8_t>(i);
    const Bytes b = primary(p);
    input.insert(input.end(), b.begin(), b.end());
  }
  std::set<std::string> texts;
  for (const Frame& f : complete_packets(run_main_loop(input))) texts.insert(trace_text(f));
  return texts;
}

// The packets of tbsim's trace ("heard SECOND PACKET [refused]").
std::vector<std::string> heard_packets(const std::string& trace) {
  std::vector<std::string> packets;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("heard ", 0) != 0) continue;
    std::string packet = line.substr(line.find(' ', 6) + 1);
    if (packet.size() > 8 && packet.compare(packet.size() - 8, 8, " refused") == 0) packet.resize(packet.size() - 8);
    packets.push_back(packet);
  }
  return packets;
}

// The "time" of a TPV line ("2024-01-01T00:00:05.000Z"), s since 1970; -1
// when it has none.
double tpv_time(const std::string& line) {
  const size_t at = line.find("\"time\":\"");
  if (line.find("\"class\":\"TPV\"") == std::string::npos || at == std::string::npos) return -1;
  std::tm t{};
  double seconds = 0;
  if (std::sscanf(line.c_str() + at + 8, "%d-%d-%dT%d:%d:%lfZ", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &seconds) != 6)
    return -1;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<double>(timegm(&t)) + seconds;
}

double now_s() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TEST(GpsdRelay, GpsdReportsEveryFixAtTheReceiversTimeAndNoneOfItsPacketsReachTheReceiver) {
  const std::set<std::string> own = own_commands();
  ASSERT_GT(own.size(), 20u);
  if (!private_ipc_namespace()) GTEST_SKIP() << "no private IPC namespace here (needs root)";

  const std::string dir = testing::TempDir() + "/gpsd_relay";
  std::filesystem::create_directories(dir);
  const int relay_port = free_tcp_port(), gpsd_port = free_tcp_port();
  ChildProcess sim, vdoc, gpsd, pipe;
  std::string slave, line;
  // The simulator's clock is the host's: a fix's time is the time it is reported.
  ASSERT_TRUE(sim.start({tbsim_binary(), "--seed=3", "--trace"}, {.error_file = dir + "/tbsim.err", .timeout_ms = 110000}));
  ASSERT_TRUE(sim.read_line(slave, 10000));
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + slave, "/r=" + std::to_string(relay_port)}),
                         {.dir = dir, .error_file = dir + "/vdoc.err", .timeout_ms = 110000}));
  ASSERT_TRUE(vdoc.wait_for_output("Relaying the receiver's bytes on", 10000));
  ASSERT_TRUE(gpsd.start({"gpsd", "-N", "-n", "-S", std::to_string(gpsd_port), "-P", dir + "/gpsd.pid",
                          "tcp://127.0.0.1:" + std::to_string(relay_port)},
                         {.dir = dir, .timeout_ms = 110000}));
  const auto listen_end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!port_listening(gpsd_port) && std::chrono::steady_clock::now() < listen_end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(pipe.start({"gpspipe", "-w", "127.0.0.1:" + std::to_string(gpsd_port)}, {.timeout_ms = 110000}));

  // Each TPV with a time, against the host's clock when its line came.
  // Until its satellites give it the time, the receiver counts from its
  // epoch and says so; gpsd passes that count on as a fix's time. From the
  // first fix at the time on, every one counts, until enough position fixes
  // (mode 2 or 3, from the receiver's fix reports) have come.
  constexpr int WANTED_POSITION_FIXES = 10;
  int position_fixes = 0;
  std::vector<double> late_by;
  std::string device_line, all;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (position_fixes < WANTED_POSITION_FIXES && std::chrono::steady_clock::now() < end) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (!pipe.read_line(line, left > 0 ? left : 1)) break;
    const double came = now_s();
    all += line + "\n";
    if (line.find("\"driver\":\"Trimble TSIP\"") != std::string::npos) device_line = line;
    const double t = tpv_time(line);
    if (t < 0 || (late_by.empty() && std::fabs(came - t) > 2)) continue;
    late_by.push_back(came - t);
    if (line.find("\"mode\":2") != std::string::npos || line.find("\"mode\":3") != std::string::npos) ++position_fixes;
  }
  pipe.stop(SIGTERM);
  gpsd.stop(SIGTERM);
  const RunResult v = vdoc.stop(SIGINT);
  sim.stop(SIGINT);

  EXPECT_FALSE(device_line.empty()) << all;
  ASSERT_EQ(position_fixes, WANTED_POSITION_FIXES) << all;
  // A fix's time is the receiver's second, which has just begun when gpsd
  // reports it: never ahead, never more than a second behind (a fix taken
  // for GPS time would be the UTC offset, 18 s, away).
  for (double late : late_by) {
    EXPECT_GE(late, -0.05) << all;
    EXPECT_LE(late, 1.0) << all;
  }
  // gpsd did talk to what it took for the receiver...
  EXPECT_NE(v.output.find("bytes from relay clients discarded"), std::string::npos) << v.output;
  // ...and the receiver heard vdoc alone.
  const std::vector<std::string> heard = heard_packets(read_text(dir + "/tbsim.err"));
  EXPECT_GT(heard.size(), 10u);
  for (const std::string& p : heard) EXPECT_TRUE(own.count(p)) << "not one of vdoc's commands: " << p;
}
