// The built-in simulator as vdoc's serial device: live on the host clock,
// and in batch runs on simulated time in step with the program.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/main_loop.h"
#include "display/video.h"
#include "platform/offscreen_console.h"
#include "platform/png_file.h"
#include "platform/sim_device.h"
#include "serial/com.h"
#include "serial/packets.h"
#include "state/disc_params.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/screen_layout.h"
#include "support/harness.h"
#include "support/tsip_packets.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

constexpr const char* quick = "start=1704067200:survey=60:warmup=20";

SimDevice* attach_sim(const std::string& settings, bool batch, uint32_t seconds) {
  auto device = std::make_unique<SimDevice>(settings, batch, seconds);
  SimDevice* raw = device.get();
  com_attach(std::move(device));
  std::string error;
  EXPECT_EQ(com_find(error), 1) << error;
  com_open();
  return raw;
}

// Reads the ring as the program does, one whole packet at a time.
bool next_packet(Frame& f) {
  for (;;) {
    const ReceivedPacket* p = com_next_packet();
    if (p && !p->broken) {
      f = Frame{p->id, Bytes(p->payload.begin(), p->payload.end())};
      return true;
    }
    if (p) continue;
    if (serial_state.com_input_ended.load() && com_q_empty()) return false;
    com_wait_for_activity();
  }
}

// A console whose keys come when the program has seen a number of packets,
// and that leaves the program (Escape) when the input has ended.
class KeysOnCue : public OffscreenConsole {
 public:
  void at_packet(uint32_t packet, int key) { cues_.push_back({packet, key}); }
  bool key_waiting() override {
    if (counters.packet_count >= look_at && !looked) {
      looked = true;
      disc_mode_seen = rcvr_status.disc_mode;
    }
    return (next_ < cues_.size() && counters.packet_count >= cues_[next_].packet) || serial_state.com_input_ended.load();
  }
  uint32_t look_at = 0;  // the discipline mode the program shows at this packet
  bool looked = false;
  uint8_t disc_mode_seen = 0;
  int read_key() override { return next_ < cues_.size() && counters.packet_count >= cues_[next_].packet ? cues_[next_++].key : 27; }

 private:
  struct Cue {
    uint32_t packet;
    int key;
  };
  std::vector<Cue> cues_;
  size_t next_ = 0;
};

}  // namespace

TEST(SimDevice, BatchRunAnswersEachRequestBeforeTheNextSecond) {
  options.batch = true;
  attach_sim(quick, true, 40);
  // Acting as the program: after every primary timing report ask for the
  // software version; the answer must come before the next second's report.
  int seconds = 0, answered = 0;
  bool waiting = false;
  Frame f;
  while (next_packet(f)) {
    if (f.id == 0x8F && f.sub() == 0xAB) {
      EXPECT_FALSE(waiting) << "second " << seconds;
      ++seconds;
      const Bytes request = frame(0x1F, Bytes{});
      com_send_bytes(request.data(), request.size());
      waiting = true;
    }
    if (f.id == 0x45) {
      ++answered;
      waiting = false;
    }
  }
  com_close();
  EXPECT_EQ(seconds, 40);
  EXPECT_EQ(answered, 40);
  EXPECT_TRUE(serial_state.com_input_ended.load());
}

TEST(SimDevice, LiveRunFollowsTheHostClockAndAnswersAtOnce) {
  SimDevice sim(quick, false, 0);
  std::string error;
  ASSERT_TRUE(sim.open(error)) << error;
  uint8_t buf[512];
  // Reads until a second's reports have come, or for at most ms.
  const auto listen = [&](int ms) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      const long n = sim.read(buf, sizeof buf, 50);
      EXPECT_GE(n, 0);
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  };
  int primary = 0;
  for (const Frame& f : complete_packets(listen(2500))) primary += f.id == 0x8F && f.sub() == 0xAB;
  EXPECT_GE(primary, 2);
  EXPECT_LE(primary, 3);

  // Just after a second's reports, a request: the answer comes long before
  // the next second.
  Bytes got;
  while (complete_packets(got).empty()) {
    const long n = sim.read(buf, sizeof buf, 1500);
    ASSERT_GT(n, 0);
    got.assign(buf, buf + n);
  }
  const Bytes request = frame(0x1F, Bytes{});
  ASSERT_TRUE(sim.write(request.data(), request.size()));
  const auto asked = std::chrono::steady_clock::now();
  const long n = sim.read(buf, sizeof buf, 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
  ASSERT_GT(n, 0);
  EXPECT_EQ(complete_packets(Bytes(buf, buf + n)).at(0).id, 0x45);
}

TEST(SimDevice, BatchRunOfTheProgramEndsAfterItsSeconds) {
  options.batch = true;
  prepare_program();
  attach_sim(quick, true, 300);
  main_loop();
  com_close();
  // Two timing reports a second; the first packet only synchronises.
  EXPECT_GE(counters.packet_count, 599u);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(SimDevice, KeysReachTheSimulatorAndTheirEffectComesBack) {
  options.batch = false;  // keys are read
  prepare_program();
  KeysOnCue keys;
  set_console(&keys);
  // Disciplining off once the receiver is locked, then on again.
  keys.at_packet(600, 'd');
  keys.at_packet(600, 'd');
  keys.at_packet(900, 'd');
  keys.at_packet(900, 'd');
  keys.look_at = 800;
  SimDevice* sim = attach_sim(quick, true, 600);
  main_loop();
  com_close();
  set_console(nullptr);

  std::vector<std::string> heard;
  sim->inspect([&](const sim::Receiver& r) {
    for (const sim::Heard& h : r.heard)
      if (h.packet.id == 0x8E && !h.packet.body.empty() && h.packet.body[0] == 0xA3)
        heard.push_back(std::to_string(h.packet.body.at(1)));
  });
  if (heard.empty()) FAIL() << "no discipline command arrived";
  EXPECT_EQ(heard, (std::vector<std::string>{"4", "5"}));
  // The receiver's later reports carried the change back: disabled between
  // the two commands, disciplining again at the end.
  if (rcvr_status.tow == 0) FAIL() << "no primary timing report was decoded";
  EXPECT_TRUE(keys.looked);
  EXPECT_EQ(keys.disc_mode_seen, 6);
  EXPECT_NE(rcvr_status.disc_mode, 6);
}

TEST(SimDevice, TheLoopsTimeConstantSetOnTheOscillatorPageIsTheReceiversNext) {
  options.batch = false;  // keys are read
  prepare_program();
  KeysOnCue keys;
  set_console(&keys);
  for (int k : {int{'t'}, int{'1'}, int{'5'}, int{'0'}, int{'0'}, 13, 13, 13}) keys.at_packet(600, k);
  SimDevice* sim = attach_sim(quick, true, 700);
  main_loop();
  com_close();
  set_console(nullptr);

  float heard_tc = 0;
  float model_tc = 0;
  sim->inspect([&](const sim::Receiver& r) {
    for (const sim::Heard& h : r.heard)
      if (h.packet.id == 0x8E && h.packet.body.size() == 10 && h.packet.body[0] == 0xA8 && h.packet.body[1] == 0)
        heard_tc = be_single(h.packet.body, 2);
    model_tc = r.config.time_constant;
  });
  EXPECT_FLOAT_EQ(heard_tc, 500.0f);
  EXPECT_FLOAT_EQ(model_tc, 500.0f);
  // The receiver's answer is what the program shows.
  EXPECT_FLOAT_EQ(disc_params.reported.time_constant, 500.0f);
  EXPECT_FLOAT_EQ(disc_params.reported.damping, 1.2f);
  EXPECT_FALSE(disc_params.waiting[DISC_GROUP_LOOP]);
  EXPECT_FALSE(disc_params.took_other[DISC_GROUP_LOOP]);
}

// The program after 400 simulated seconds: warmed up, surveyed, locked.
void run_400_seconds() {
  options.batch = true;
  prepare_program();
  attach_sim(quick, true, 400);
  main_loop();
  com_close();
}

TEST(SimDevice, TheScreenModelSavesAsAPng) {
  run_400_seconds();
  const IndexedImage shot{screen.width, screen.height, screen.pixels};
  const std::string path = testing::TempDir() + "/sim_screen.png";
  std::string error;
  ASSERT_TRUE(save_png(path, shot, error)) << error;
  IndexedImage back;
  ASSERT_TRUE(load_png(path, back, error)) << error;
  EXPECT_EQ(back.width, screen_layout.screen_width);
  EXPECT_EQ(back.height, screen_layout.screen_height);
  EXPECT_EQ(back.pixels, shot.pixels);
  // The time panel's first row in the picture: lit glyph pixels.
  size_t lit = 0;
  for (int y = 0; y < screen_layout.char_height; ++y)
    for (int x = 0; x < 13 * screen_layout.char_width; ++x) lit += back.pixels[static_cast<size_t>(y) * back.width + x] != 0;
  if (lit == 0) FAIL() << "no glyph pixels";
  EXPECT_GT(lit, 50u);
}

TEST(SimDevice, TextCellsShowTheSimulatedReceiver) {
  run_400_seconds();
  const auto text = [](int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(cell_at(0, row, col + i).glyph);
    return s;
  };
  if (text(0, 0, 13) == std::string(13, ' ')) FAIL() << "the time panel is not drawn";
  EXPECT_EQ(text(0, 0, 13), "GPS time OK  ");
  EXPECT_EQ(cell_at(0, 0, 0).colour, GREEN);
  // 2024-01-01, 400 s after midnight UTC, in GPS time.
  EXPECT_EQ(text(2, 0, 11), "01 Jan 2024");
  EXPECT_EQ(text(1, 9, 3), "GPS");
  EXPECT_EQ(text(0, 15, 14), "Phase locked  ");
  EXPECT_EQ(cell_at(0, 0, 15).colour, GREEN);
}
