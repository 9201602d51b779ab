// The model answers every request of vdoc's start-up and query cycle with a
// report of the right layout, and refuses what it does not understand.
#include <gtest/gtest.h>

#include "support/sim_rig.h"

using namespace vdoc::test;

namespace {

struct Exchange {
  const char* what;
  uint8_t id;
  Bytes body;
  const char* answer;  // first packet of the answer
  size_t length;       // its payload length; 0: variable
};

// Requests as vdoc sends them, and the report each must bring.
const Exchange requests[] = {
    {"broadcast mask set", 0x8E, {0xA5, 0x00, 0x55, 0x00, 0x00}, "8F-A5", 5},
    {"I/O options set", 0x35, {0x13, 0x03, 0x01, 0x08}, "55", 4},
    {"primary timing", 0x8E, {0xAB}, "8F-AB", 17},
    {"firmware version", 0x1C, {0x01}, "1C", 0},
    {"hardware version", 0x1C, {0x03}, "1C", 0},
    {"health", 0x26, {}, "46", 2},
    {"signal levels", 0x27, {}, "47", 0},
    {"raw measurements", 0x3A, {0x00}, "5A", 25},
    {"tracking status", 0x3C, {0x00}, "5C", 24},
    {"ephemeris status", 0x3B, {0x00}, "5B", 16},
    {"filters", 0x70, {}, "70", 4},
    {"software version", 0x1F, {}, "45", 10},
    {"manufacturing", 0x8E, {0x41}, "8F-41", 17},
    {"production", 0x8E, {0x42}, "8F-42", 19},
    {"time reference", 0x8E, {0xA2}, "8F-A2", 2},
    {"PPS settings", 0x8E, {0x4A}, "8F-4A", 16},
    {"I/O options", 0x35, {}, "55", 4},
    {"almanac health", 0x29, {}, "49", 32},
    {"last fix", 0x37, {}, "57", 8},
    {"EEPROM status", 0x3F, {0x11}, "5F", 3},
    {"satellite selection", 0x24, {}, "6D", 0},
    {"DAC", 0x8E, {0xA0}, "8F-A0", 19},
    {"oscillator sense", 0x8E, {0xA1}, "8F-A1", 2},
    {"broadcast mask", 0x8E, {0xA5}, "8F-A5", 5},
    {"survey parameters", 0x8E, {0xA9}, "8F-A9", 11},
    {"disciplining type 0", 0x8E, {0xA8, 0}, "8F-A8", 10},
    {"disciplining type 1", 0x8E, {0xA8, 1}, "8F-A8", 14},
    {"disciplining type 2", 0x8E, {0xA8, 2}, "8F-A8", 10},
    {"disciplining type 3", 0x8E, {0xA8, 3}, "8F-A8", 6},
    {"enable status", 0x39, {0x03, 0x00}, "59", 33},
    {"health status", 0x39, {0x06, 0x00}, "59", 33},
    {"receiver configuration", 0xBB, {0x00}, "BB", 40},
    {"datum", 0x8E, {0x15}, "8F-15", 43},
    {"supplemental timing", 0x8E, {0xAC}, "8F-AC", 68},
    {"port configuration", 0xBC, {0x00}, "BC", 10},
};

}  // namespace

TEST(SimAnswers, EveryRequestGetsItsReport) {
  SimRig rig;
  rig.run(120);  // satellites tracked, ephemerides collected
  for (const Exchange& x : requests) {
    const std::vector<Frame> answer = rig.ask(x.id, x.body);
    ASSERT_FALSE(answer.empty()) << x.what;
    EXPECT_EQ(frame_name(answer[0]), x.answer) << x.what;
    if (x.length) {
      EXPECT_EQ(answer[0].body.size(), x.length) << x.what;
    }
    EXPECT_EQ(find(answer, 0x13), nullptr) << x.what;
  }
}

TEST(SimAnswers, VariableLayoutsHoldTogether) {
  SimRig rig;
  rig.run(120);
  // 0x1C: the text length byte gives the rest of the packet.
  const Frame fw = rig.ask(0x1C, {0x01}).at(0);
  EXPECT_EQ(fw.body.at(0), 0x81);
  EXPECT_EQ(fw.body.size(), 10u + fw.body.at(9));
  const Frame hw = rig.ask(0x1C, {0x03}).at(0);
  EXPECT_EQ(hw.body.at(0), 0x83);
  EXPECT_EQ(hw.body.size(), 13u + hw.body.at(12));

  // 0x47 lists the tracked satellites; 0x5C, 0x5A answer once for each of
  // them; 0x6D lists the same ones, negative when not used.
  const Frame levels = rig.ask(0x27).at(0);
  const size_t n = levels.body.at(0);
  ASSERT_GE(n, 4u);
  ASSERT_EQ(levels.body.size(), 1 + 5 * n);
  std::vector<int> prns;
  for (size_t i = 0; i < n; ++i) {
    prns.push_back(levels.body[1 + 5 * i]);
    const float db = be_single(levels.body, 2 + 5 * i);
    EXPECT_GT(db, 25.0f);
    EXPECT_LT(db, 55.0f);
  }
  const std::vector<Frame> tracking = rig.ask(0x3C, {0x00});
  const std::vector<Frame> raw = rig.ask(0x3A, {0x00});
  ASSERT_EQ(tracking.size(), n);
  ASSERT_EQ(raw.size(), n);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(tracking[i].body.at(0), prns[i]);
    EXPECT_EQ(raw[i].body.at(0), prns[i]);
    const float el = be_single(tracking[i].body, 12), az = be_single(tracking[i].body, 16);
    EXPECT_GE(el, 0.05f);  // above the tracking mask, in radians
    EXPECT_LE(el, 1.5708f);
    EXPECT_GE(az, 0.0f);
    EXPECT_LT(az, 6.2832f);
    EXPECT_LT(std::abs(be_single(raw[i].body, 13)), 6000.0f);  // Doppler, Hz
  }
  const Frame view = rig.ask(0x24).at(0);
  EXPECT_EQ(view.body.at(0) >> 4, static_cast<int>(n));
  ASSERT_EQ(view.body.size(), 17 + n);
  int used = 0;
  for (size_t i = 0; i < n; ++i) {
    const int8_t v = static_cast<int8_t>(view.body[17 + i]);
    EXPECT_EQ(v < 0 ? -v : v, prns[i]);
    used += v > 0;
  }
  EXPECT_GE(used, 4);
  EXPECT_GT(be_single(view.body, 1), 0.9f);  // PDOP
  EXPECT_LT(be_single(view.body, 1), 10.0f);

  // One request for a single satellite, one answer.
  EXPECT_EQ(rig.ask(0x3C, {static_cast<uint8_t>(prns[0])}).size(), 1u);
}

TEST(SimAnswers, UnderstoodOnlyWithTheRightLayout) {
  SimRig rig;
  rig.run(5);
  const struct {
    const char* what;
    uint8_t id;
    Bytes body;
  } refused[] = {
      {"unknown identifier", 0x99, {0x01, 0x02}},
      {"unknown 0x8E sub-code", 0x8E, {0x26}},
      {"request with extra bytes", 0x1F, {0x00}},
      {"version of unknown kind", 0x1C, {0x02}},
      {"PPS settings too short", 0x8E, {0x4A, 0x01, 0x00}},
      {"discipline command 9", 0x8E, {0xA3, 0x09}},
      {"disciplining type 7", 0x8E, {0xA8, 7}},
      {"satellite 40", 0x3C, {40}},
  };
  for (const auto& c : refused) {
    const std::vector<Frame> answer = rig.ask(c.id, c.body);
    ASSERT_EQ(answer.size(), 1u) << c.what;
    EXPECT_EQ(answer[0].id, 0x13) << c.what;
    // The refusal repeats the packet it could not parse.
    EXPECT_EQ(answer[0].body.at(0), c.id) << c.what;
    EXPECT_EQ(Bytes(answer[0].body.begin() + 1, answer[0].body.end()), c.body) << c.what;
  }
  EXPECT_EQ(rig.model.refused, std::size(refused));
}

TEST(SimAnswers, BrokenCommandPacketsAreRefusedAndTheNextOneObeyed) {
  SimRig rig;
  rig.run(5);
  // Line noise outside packets is ignored; a packet start inside a packet
  // breaks the first one off.
  const Bytes noise{0x55, 0x10, 0x03, 0xAA};
  const Bytes broken{0x10, 0x8E, 0xA2, 0x10, 0x1F, 0x10, 0x03};
  const std::vector<Frame> answer = rig.send_bytes(concat({noise, broken}));
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(frame_name(answer[0]), "13");
  EXPECT_EQ(frame_name(answer[1]), "45");
  // A packet longer than any command is refused once its end comes.
  EXPECT_EQ(frame_name(rig.ask(0x8E, Bytes(400, 0x41)).at(0)), "13");
  EXPECT_EQ(frame_name(rig.ask(0x1F).at(0)), "45");
}

TEST(SimAnswers, ReportsDoubleEveryDleButNotTheFraming) {
  vdoc::sim::Packet p{0x8F, {0x10, 0x03, 0x10}};
  std::vector<uint8_t> out;
  vdoc::sim::frame_packet(p, out);
  EXPECT_EQ(out, (Bytes{0x10, 0x8F, 0x10, 0x10, 0x03, 0x10, 0x10, 0x10, 0x03}));
}
