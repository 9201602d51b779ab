// The model obeys the settings vdoc's keys and options send, and shows their
// effect in its later reports.
#include <gtest/gtest.h>

#include <cmath>

#include "support/sim_rig.h"

using namespace vdoc::test;

namespace {

Bytes pps_settings(uint8_t enable, uint8_t polarity, double delay_s) {
  return Payload().u8(0x4A).u8(enable).u8(0).u8(polarity).dbl(delay_s).single(300.0f).bytes;
}

Frame supplemental(SimRig& rig) {
  const std::vector<Frame> f = rig.second();
  const Frame* ac = find(f, 0x8F, 0xAC);
  return ac ? *ac : Frame{};
}

}  // namespace

TEST(SimSettings, PpsOutputEdgeAndCableDelay) {
  SimRig rig;
  ASSERT_TRUE(rig.run_until_locked());
  rig.run(600);
  const Frame on = rig.ask(0x8E, pps_settings(1, 1, 77e-9)).at(0);
  EXPECT_EQ(frame_name(on), "8F-4A");
  EXPECT_EQ(on.body[1], 1);
  EXPECT_EQ(on.body[3], 1);
  EXPECT_DOUBLE_EQ(be_double(on.body, 4), 77e-9);
  EXPECT_FLOAT_EQ(be_single(on.body, 12), 300.0f);

  // The new delay moves the PPS: a step of about 77 ns that the loop pulls
  // out again with its time constant.
  EXPECT_GT(ac_pps(supplemental(rig)), 60.0f);
  rig.run(1000);
  EXPECT_LT(std::abs(ac_pps(supplemental(rig))), 20.0f);

  // Without a PPS output there is no PPS offset to show.
  rig.ask(0x8E, pps_settings(0, 0, 77e-9));
  EXPECT_EQ(rig.ask(0x8E, {0x4A}).at(0).body[1], 0);
  EXPECT_EQ(ac_pps(supplemental(rig)), 0.0f);
}

TEST(SimSettings, OscillatorEdgeTimeReferenceFiltersAndIoOptions) {
  SimRig rig;
  rig.run(10);
  EXPECT_EQ(rig.ask(0x8E, {0xA1, 0x01}).at(0).body, (Bytes{0xA1, 0x01}));
  EXPECT_EQ(rig.ask(0x8E, {0xA1}).at(0).body, (Bytes{0xA1, 0x01}));
  EXPECT_EQ(rig.ask(0x8E, {0xA2, 0x03}).at(0).body, (Bytes{0xA2, 0x03}));
  EXPECT_EQ(rig.second().at(0).body.at(9) & 0x03, 0x03);
  EXPECT_EQ(rig.ask(0x8E, {0xA2, 0x00}).at(0).body, (Bytes{0xA2, 0x00}));
  EXPECT_EQ(rig.second().at(0).body.at(9) & 0x03, 0x00);
  EXPECT_EQ(rig.ask(0x70, {0, 1, 0, 1}).at(0).body, (Bytes{0, 1, 0, 1}));
  EXPECT_EQ(rig.ask(0x70).at(0).body, (Bytes{0, 1, 0, 1}));

  // Signal levels in dB-Hz with auxiliary bit 3, in AMU without it.
  rig.run(60);
  rig.ask(0x35, {0x12, 0x02, 0x00, 0x08});
  const float db = be_single(rig.ask(0x27).at(0).body, 2);
  rig.ask(0x35, {0x12, 0x02, 0x00, 0x00});
  const float amu = be_single(rig.ask(0x27).at(0).body, 2);
  EXPECT_GT(db, 30.0f);
  EXPECT_LT(amu, 30.0f);
}

TEST(SimSettings, SurveyRunsWithItsAlarmAndProgressThenSavesThePosition) {
  SimRig rig("survey=0");
  rig.run(60);
  EXPECT_TRUE(ac_minor(supplemental(rig)) & 0x0040);  // no saved position
  const Frame params = rig.ask(0x8E, Payload().u8(0xA9).u8(1).u8(1).u32(100).u32(0).bytes).at(0);
  EXPECT_EQ(frame_name(params), "8F-A9");
  EXPECT_EQ(be32(params.body, 3), 100u);
  EXPECT_TRUE(rig.ask(0x8E, {0xA6, 0x00}).empty());

  int last_progress = -1;
  bool surveyed = false;
  for (int s = 0; s < 200 && !surveyed; ++s) {
    const Frame ac = supplemental(rig);
    if (ac_minor(ac) & 0x0020) {
      EXPECT_GE(ac_progress(ac), last_progress);
      EXPECT_LT(ac_progress(ac), 100);
      EXPECT_EQ(ac_rcvr_mode(ac), 0);  // still fixing positions
      last_progress = ac_progress(ac);
    } else {
      surveyed = last_progress >= 0;
    }
  }
  ASSERT_TRUE(surveyed);
  EXPECT_GE(last_progress, 95);
  const Frame after = supplemental(rig);
  EXPECT_EQ(ac_progress(after), 100);
  EXPECT_EQ(ac_minor(after) & 0x0060, 0);  // survey over, position saved
  EXPECT_EQ(ac_rcvr_mode(after), 7);       // overdetermined clock
  // The surveyed position is within metres of the antenna.
  EXPECT_NEAR(be_double(after.body, 36) * 180 / M_PI, 39.995, 0.0002);
  EXPECT_NEAR(be_double(after.body, 44) * 180 / M_PI, -105.2626, 0.0002);
  EXPECT_NEAR(be_double(after.body, 52), 1655.0, 20.0);
}

TEST(SimSettings, JamSyncHoldoverAndDisciplining) {
  SimRig rig;
  ASSERT_TRUE(rig.run_until_locked());

  rig.ask(0x8E, {0xA3, 0x00});  // jam sync
  EXPECT_EQ(ac_activity(supplemental(rig)), 3);
  EXPECT_TRUE(rig.run_until_locked(10));

  rig.ask(0x8E, {0xA3, 0x02});  // manual holdover in
  rig.run(99);
  Frame ac = supplemental(rig);
  EXPECT_EQ(ac_disc_mode(ac), 3);
  EXPECT_EQ(ac_activity(ac), 5);
  EXPECT_EQ(ac_holdover(ac), 100u);
  rig.ask(0x8E, {0xA3, 0x03});  // and out: recovery, then locked again
  ac = supplemental(rig);
  EXPECT_EQ(ac_disc_mode(ac), 4);
  EXPECT_EQ(ac_activity(ac), 8);
  EXPECT_TRUE(rig.run_until([](const Frame& f) { return ac_disc_mode(f) == 0 && ac_activity(f) == 0; }, 600));
  EXPECT_EQ(ac_holdover(supplemental(rig)), 100u);  // the last holdover's length stays

  rig.ask(0x8E, {0xA3, 0x04});  // disciplining off: the DAC stays put
  ac = supplemental(rig);
  EXPECT_EQ(ac_disc_mode(ac), 6);
  EXPECT_EQ(ac_activity(ac), 6);
  EXPECT_TRUE(ac_minor(ac) & 0x0010);
  const float dac = ac_dac(ac);
  rig.run(300);
  EXPECT_EQ(ac_dac(supplemental(rig)), dac);
  // Only now may the host set the DAC.
  rig.ask(0x8E, Payload().u8(0xA0).u8(0).single(1.5f).bytes);
  EXPECT_FLOAT_EQ(ac_dac(supplemental(rig)), 1.5f);
  rig.ask(0x8E, {0xA3, 0x05});  // and on again
  ac = supplemental(rig);
  EXPECT_NE(ac_disc_mode(ac), 6);
  EXPECT_FALSE(ac_minor(ac) & 0x0010);
  EXPECT_TRUE(rig.run_until([](const Frame& f) { return ac_disc_mode(f) == 0 && ac_activity(f) == 0; }, 3000));
}

TEST(SimSettings, ResetsRestartTheReceiverAfterAFewSilentSeconds) {
  const struct {
    const char* what;
    uint8_t id;
    Bytes body;
    uint32_t silent;
    bool almanac_lost;
  } resets[] = {
      {"warm", 0x25, {}, 3, false},
      {"cold", 0x1E, {0x4B}, 5, true},
      {"factory", 0x1E, {0x46}, 6, true},
  };
  for (const auto& r : resets) {
    SimRig rig;
    ASSERT_TRUE(rig.run_until_locked()) << r.what;
    EXPECT_TRUE(rig.ask(r.id, r.body).empty()) << r.what;
    for (uint32_t s = 0; s < r.silent; ++s) EXPECT_TRUE(rig.second().empty()) << r.what << " second " << s;
    // A new life: no GPS time yet, warming up (briefly: the oscillator is warm).
    const std::vector<Frame> back = rig.second();
    ASSERT_EQ(back.size(), 2u) << r.what;
    EXPECT_TRUE(back[0].body.at(9) & 0x04) << r.what;
    EXPECT_EQ(ac_activity(back[1]), 1) << r.what;
    EXPECT_EQ(bool(ac_minor(back[1]) & 0x0800), r.almanac_lost) << r.what;
    EXPECT_TRUE(rig.run_until_locked()) << r.what;
  }
}

TEST(SimSettings, SavedSegmentsSurviveAResetAndAFactoryResetForgetsThem) {
  SimRig rig;
  rig.run(10);
  rig.ask(0x8E, pps_settings(1, 1, 50e-9));
  rig.ask(0x8E, {0x4C, 0xFF});
  rig.ask(0x8E, {0xA2, 0x03});  // not saved
  rig.ask(0x25);
  rig.run(5);
  EXPECT_DOUBLE_EQ(be_double(rig.ask(0x8E, {0x4A}).at(0).body, 4), 50e-9);
  EXPECT_EQ(rig.ask(0x8E, {0xA2}).at(0).body.at(1), 0x00);

  rig.ask(0x8E, {0xA5, 0x00, 0x55, 0x00, 0x00});
  rig.ask(0x1E, {0x46});
  rig.run(8);
  EXPECT_DOUBLE_EQ(be_double(rig.ask(0x8E, {0x4A}).at(0).body, 4), 0.0);
  EXPECT_EQ(be16(rig.ask(0x8E, {0xA5}).at(0).body, 1), 0x0005);
}

TEST(SimSettings, SatellitesDisabledByTheHostAreNotUsed) {
  SimRig rig;
  rig.run(120);
  const Frame view = rig.ask(0x24).at(0);
  uint8_t prn = 0;  // a satellite in use
  for (int i = 0; i < (view.body.at(0) >> 4) && prn == 0; ++i)
    if (static_cast<int8_t>(view.body[17 + i]) > 0) prn = view.body[17 + i];
  ASSERT_NE(prn, 0);
  rig.ask(0x39, {0x02, prn});
  EXPECT_EQ(rig.ask(0x39, {0x03, 0x00}).at(0).body.at(prn), 1);
  rig.second();
  const Frame after = rig.ask(0x24).at(0);
  for (int i = 0; i < (after.body.at(0) >> 4); ++i)
    EXPECT_NE(static_cast<int8_t>(after.body[17 + i]), static_cast<int8_t>(prn));
  rig.ask(0x39, {0x01, 0x00});
  EXPECT_EQ(rig.ask(0x39, {0x03, 0x00}).at(0).body.at(prn), 0);
}
