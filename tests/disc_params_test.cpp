// The disciplining parameters: the report decoded and kept, the page that
// shows them, and the form that sets a group only with values in range,
// confirmed, and shown once the receiver has answered.
#include <gtest/gtest.h>

#include <string>

#include "core/main_loop.h"
#include "reports/disc_params.h"
#include "serial/packets.h"
#include "state/disc_params.h"
#include "state/pending_key.h"
#include "support/harness.h"
#include "support/key_session.h"
#include "support/report_stream.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

constexpr int PAGE_ROW = 468 / 16;  // the plot area's first text row on the medium screen

Bytes payload_of(uint8_t type, std::initializer_list<float> values) {
  Payload p;
  p.u8(type);
  for (float v : values) p.single(v);
  return p.bytes;
}

// The receiver's answer to a request or a setting, through its decoder.
void receiver_reports(uint8_t type, std::initializer_list<float> values) {
  Bytes payload{0xA8};
  const Bytes b = payload_of(type, values);
  payload.insert(payload.end(), b.begin(), b.end());
  ReceivedPacket p;
  p.id = 0x8F;
  p.payload = payload;
  dispatch_packet(p);
}

std::string page_row(int row) { return text_at(0, PAGE_ROW + row, 0, 78); }

}  // namespace

TEST(DiscParams, DecodesEachTypeOnlyAtItsLength) {
  struct Case {
    const char* name;
    Bytes payload;
    bool decoded;
    int count;
  };
  Bytes short_loop = payload_of(0, {100.0f, 1.2f});
  short_loop.pop_back();
  Bytes long_initial = payload_of(3, {0.25f});
  long_initial.push_back(0);
  const Case cases[] = {
      {"loop", payload_of(0, {100.0f, 1.2f}), true, 2},
      {"oscillator", payload_of(1, {0.035f, -5.0f, 5.0f}), true, 3},
      {"recovery", payload_of(2, {300.0f, 50.0f}), true, 2},
      {"initial DAC", payload_of(3, {0.25f}), true, 1},
      {"unknown type, no values", payload_of(5, {}), true, 0},
      {"unknown type with values", payload_of(5, {1.0f}), false, 0},
      {"loop a byte short", short_loop, false, 0},
      {"initial DAC a byte long", long_initial, false, 0},
      {"empty", {}, false, 0},
  };
  for (const Case& c : cases) {
    const auto r = parse_disc_params(c.payload);
    ASSERT_EQ(r.has_value(), c.decoded) << c.name;
    if (r) {
      EXPECT_EQ(r->count, c.count) << c.name;
    }
  }
  const auto osc = parse_disc_params(payload_of(1, {0.035f, -5.0f, 5.0f}));
  EXPECT_FLOAT_EQ(osc->value[0], 0.035f);
  EXPECT_FLOAT_EQ(osc->value[1], -5.0f);
  EXPECT_FLOAT_EQ(osc->value[2], 5.0f);
}

TEST(DiscParams, CleanReportsAreKeptAndBadOnesAreNot) {
  prepare_program();
  Payload bad;
  bad.u8(0).single(900.0f).single(3.0f).u8(0);  // one byte too many
  Payload loop;
  loop.u8(0).single(100.0f).single(1.2f);
  Payload recovery;
  recovery.u8(2).single(300.0f).single(50.0f);
  feed({report_8f(0xA8, loop), report_8f(0xA8, recovery), report_8f(0xA8, bad)});
  EXPECT_TRUE(disc_params.known[DISC_GROUP_LOOP]);
  EXPECT_TRUE(disc_params.known[DISC_GROUP_RECOVERY]);
  EXPECT_FALSE(disc_params.known[DISC_GROUP_OSC]);
  EXPECT_FLOAT_EQ(disc_params.reported.time_constant, 100.0f);
  EXPECT_FLOAT_EQ(disc_params.reported.damping, 1.2f);
  EXPECT_FLOAT_EQ(disc_params.reported.jam_threshold, 300.0f);
  EXPECT_FLOAT_EQ(disc_params.reported.max_freq_offset, 50.0f);
}

TEST(DiscParams, TimeConstantIsSentConfirmedAndShown) {
  KeySession s;
  receiver_reports(0, {100.0f, 1.2f});
  s.press('t');
  EXPECT_EQ(pending_key, 't');
  EXPECT_NE(page_row(1).find("Time constant 100.0 s  Damping 1.200"), std::string::npos) << page_row(1);

  s.press('1');
  s.type("500");  // typed over the reported 100.0
  s.press(13);    // on to the damping, which stays as reported
  s.press(13);    // checked: the confirmation shows, nothing is sent yet
  EXPECT_TRUE(s.take_sent().empty());
  EXPECT_TRUE(shows(0, PAGE_ROW + 13, 0, "Press Enter again if you are sure...", 12));

  s.press(13);
  EXPECT_EQ(s.console.bells, 1);
  const Bytes expected_set = frame(0x8E, Payload().raw({0xA8, 0x00}).single(500.0f).single(1.2f));
  Bytes expected = expected_set;
  const Bytes ask = frame(0x8E, Payload().raw({0xA8, 0x00}));
  expected.insert(expected.end(), ask.begin(), ask.end());
  EXPECT_EQ(s.take_sent(), expected);
  // Until the receiver answers, the page keeps its values and says so.
  EXPECT_NE(page_row(1).find("Time constant 100.0 s"), std::string::npos) << page_row(1);
  EXPECT_EQ(page_row(5).find("Loop dynamics: sent, waiting for the receiver"), 0u) << page_row(5);

  receiver_reports(0, {500.0f, 1.2f});
  EXPECT_NE(page_row(1).find("Time constant 500.0 s  Damping 1.200"), std::string::npos) << page_row(1);
  EXPECT_EQ(page_row(5).find("waiting"), std::string::npos) << page_row(5);

  // A receiver that keeps another value is shown with what it kept.
  s.type("1");
  s.type("9999");
  s.press(13);
  s.press(13);
  s.press(13);
  s.take_sent();
  receiver_reports(0, {1000.0f, 1.2f});
  EXPECT_NE(page_row(1).find("Time constant 1000.0 s"), std::string::npos) << page_row(1);
  EXPECT_EQ(page_row(5).find("Loop dynamics: the receiver kept other values"), 0u) << page_row(5);

  s.press('t');  // closes the page
  EXPECT_EQ(pending_key, 0);
}

TEST(DiscParams, OutOfRangeValuesSendNothing) {
  struct Case {
    const char* name;
    char group;
    const char* keys;  // typed into the form, Tab between fields
    const char* error;
  };
  const Case cases[] = {
      {"time constant too short", '1', "5", "Time constant must be 10 to 10000 s"},
      {"damping of nothing", '1', "\t0", "Damping must be 0.1 to 10"},
      {"gain too large", '2', "20", "Gain must be 0.001 to 10 Hz/V"},
      {"DAC limits crossed", '2', "\t4\t-4", "Min DAC must be below Max DAC"},
      {"DAC beyond the hardware", '2', "\t-12", "Min DAC must be -10 to 10 V"},
      {"jam sync threshold too small", '3', "10", "Jam sync threshold must be 50 to 2000 ns"},
      {"no frequency offset", '3', "\t0", "Max freq offset must be 1 to 500 ppb"},
      {"initial DAC outside the limits", '4', "6", "Initial DAC must be within the DAC limits, -5 to 5 V"},
      {"not a number", '1', "1e", "Time constant: '1e' is not a number"},
  };
  for (const Case& c : cases) {
    KeySession s;
    receiver_reports(0, {100.0f, 1.2f});
    receiver_reports(1, {0.035f, -5.0f, 5.0f});
    receiver_reports(2, {300.0f, 50.0f});
    receiver_reports(3, {0.25f});
    s.press('t');
    s.press(c.group);
    s.type(c.keys);
    // Enter moves through the fields and checks at the last one.
    for (int i = 0; i < 3 && osc_form.error[0] == 0; ++i) s.press(13);
    EXPECT_STREQ(osc_form.error, c.error) << c.name;
    EXPECT_TRUE(shows(0, PAGE_ROW + 13, 0, c.error, 12)) << c.name;
    s.press(13);  // a second Enter checks again instead of sending
    EXPECT_FALSE(osc_form.confirming) << c.name;
    EXPECT_TRUE(s.take_sent().empty()) << c.name;
    s.press(27);  // leaves the form
    s.press(27);  // closes the page
    EXPECT_EQ(pending_key, 0) << c.name;
  }
}
