// A real gpsd reading vdoc's relay of tbsim, as a user would run it to keep
// the computer's time: gpsd decodes the stream, and none of the packets it
// sends to configure the receiver reach it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/harness.h"
#include "support/net_peer.h"
#include "support/timing_reports.h"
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

bool has_line_with(const std::string& text, std::initializer_list<const char*> parts) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    bool all = true;
    for (const char* p : parts) all = all && line.find(p) != std::string::npos;
    if (all) return true;
  }
  return false;
}

}  // namespace

TEST(GpsdRelay, GpsdDecodesTheRelayAndNoneOfItsPacketsReachTheReceiver) {
  const std::set<std::string> own = own_commands();
  ASSERT_GT(own.size(), 20u);

  const std::string dir = testing::TempDir() + "/gpsd_relay";
  std::filesystem::create_directories(dir);
  const int relay_port = free_tcp_port(), gpsd_port = free_tcp_port();
  ChildProcess sim, vdoc, gpsd;
  std::string slave, line;
  // 2024-01-01 00:00:00 UTC for the simulator's first second.
  ASSERT_TRUE(sim.start({tbsim_binary(), "--seed=3", "--start=1704067200", "--trace"},
                        {.error_file = dir + "/tbsim.err", .timeout_ms = 90000}));
  ASSERT_TRUE(sim.read_line(slave, 5000));
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + slave, "/r=" + std::to_string(relay_port)}),
                         {.dir = dir, .error_file = dir + "/vdoc.err", .timeout_ms = 90000}));
  ASSERT_TRUE(vdoc.wait_for_output("Relaying the receiver's bytes on", 5000));
  ASSERT_TRUE(gpsd.start({"gpsd", "-N", "-n", "-S", std::to_string(gpsd_port), "-P", dir + "/gpsd.pid",
                          "tcp://127.0.0.1:" + std::to_string(relay_port)},
                         {.dir = dir, .timeout_ms = 90000}));
  for (int i = 0; i < 250 && !port_listening(gpsd_port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const RunResult pipe =
      run_program({"gpspipe", "-w", "-n", "40", "-x", "30", "127.0.0.1:" + std::to_string(gpsd_port)},
                  {.timeout_ms = 40000});
  gpsd.stop(SIGTERM);
  const RunResult v = vdoc.stop(SIGINT);
  sim.stop(SIGINT);

  EXPECT_TRUE(has_line_with(pipe.output, {"\"class\":\"DEVICE\"", "\"driver\":\"Trimble TSIP\""})) << pipe.output;
  EXPECT_TRUE(has_line_with(pipe.output, {"\"class\":\"TPV\"", "\"time\":\"2024-01-01T00:00:"})) << pipe.output;
  // gpsd did talk to what it took for the receiver...
  EXPECT_NE(v.output.find("bytes from relay clients discarded"), std::string::npos) << v.output;
  // ...and the receiver heard vdoc alone.
  const std::vector<std::string> heard = heard_packets(read_text(dir + "/tbsim.err"));
  EXPECT_GT(heard.size(), 10u);
  for (const std::string& p : heard) EXPECT_TRUE(own.count(p)) << "not one of vdoc's commands: " << p;
}
