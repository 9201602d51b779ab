// The model's disciplining loop obeys the parameters 0x8E-A8 sets, keeps
// what is saved, and its oscillator ages and follows the temperature as
// the settings say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/settings.h"
#include "support/sim_rig.h"

using namespace vdoc::test;

namespace {

Bytes loop_dynamics(float time_constant, float damping) {
  return Payload().u8(0xA8).u8(0).single(time_constant).single(damping).bytes;
}

Bytes cable_delay(double seconds) { return Payload().u8(0x4A).u8(1).u8(0).u8(0).dbl(seconds).single(300.0f).bytes; }

float reported_single(SimRig& rig, uint8_t type, size_t k) {
  const Frame f = rig.ask(0x8E, {0xA8, type}).at(0);
  return be_single(f.body, 2 + 4 * k);
}

// A locked model whose loop has the parameters and has settled with them.
void settle(SimRig& rig, float time_constant, float damping) {
  ASSERT_TRUE(rig.run_until_locked());
  rig.ask(0x8E, loop_dynamics(time_constant, damping));
  rig.run(3000);
}

}  // namespace

TEST(SimLoop, DampingSetsTheOvershootOfAPhaseStep) {
  // The PPS steps 100 ns when the cable delay changes; the loop pulls it back
  // and swings past zero by less the more it is damped.
  struct Case {
    float damping;
    double min_swing, max_swing;  // ns past zero
  };
  const Case cases[] = {{0.3f, 35, 70}, {1.0f, 8, 25}, {2.0f, 3, 14}};
  for (const Case& c : cases) {
    SimRig rig;
    settle(rig, 100.0f, c.damping);
    rig.ask(0x8E, cable_delay(100e-9));
    double lowest = 0;
    for (int s = 0; s < 2000; ++s) lowest = std::min<double>(lowest, ac_pps(*find(rig.second(), 0x8F, 0xAC)));
    EXPECT_GT(-lowest, c.min_swing) << "damping " << c.damping;
    EXPECT_LT(-lowest, c.max_swing) << "damping " << c.damping;
    EXPECT_EQ(ac_disc_mode(*find(rig.second(), 0x8F, 0xAC)), 0) << "damping " << c.damping;
  }
}

TEST(SimLoop, AGainSetAboveTheOscillatorsMakesTheLoopSlower) {
  // The loop turns the correction it wants into volts with the gain it is
  // told; told four times the oscillator's, it corrects a quarter as hard.
  double previous = 0;
  for (float gain : {0.035f, 0.14f}) {
    SimRig rig;
    settle(rig, 100.0f, 1.2f);
    rig.ask(0x8E, Payload().u8(0xA8).u8(1).single(gain).single(-5.0f).single(5.0f).bytes);
    rig.ask(0x8E, cable_delay(100e-9));
    int half = 0;
    while (half < 3000 && ac_pps(*find(rig.second(), 0x8F, 0xAC)) > 50.0f) ++half;
    EXPECT_GT(half, 1.5 * previous) << "gain " << gain;
    EXPECT_LT(half, 3000) << "gain " << gain;
    previous = half;
  }
}

TEST(SimLoop, AShorterTimeConstantFollowsTheMeasurementNoiseMoreClosely) {
  // The DAC's steps from second to second show how much of the noise the
  // loop passes on to the oscillator.
  double previous_spread = 1e9;
  for (float tc : {10.0f, 100.0f, 1000.0f}) {
    SimRig rig;
    settle(rig, tc, 1.2f);
    double last = ac_dac(*find(rig.second(), 0x8F, 0xAC)), squares = 0;
    constexpr int N = 1000;
    for (int s = 0; s < N; ++s) {
      const double dac = ac_dac(*find(rig.second(), 0x8F, 0xAC));
      squares += (dac - last) * (dac - last);
      last = dac;
    }
    const double spread = std::sqrt(squares / N);
    EXPECT_LT(spread, previous_spread / 2) << "time constant " << tc;
    previous_spread = spread;
  }
}

TEST(SimLoop, TheDacKeepsItsLimitsAndTheSettingsAreKeptWhenSaved) {
  SimRig rig;
  settle(rig, 100.0f, 1.2f);
  const float dac = ac_dac(*find(rig.second(), 0x8F, 0xAC));
  // Limits above what the loop needs: the DAC stays on the lower one and
  // the receiver says it is near the end of its range.
  rig.ask(0x8E, Payload().u8(0xA8).u8(1).single(0.035f).single(dac + 0.5f).single(dac + 1.5f).bytes);
  rig.run(600);
  const Frame ac = *find(rig.second(), 0x8F, 0xAC);
  EXPECT_FLOAT_EQ(ac_dac(ac), dac + 0.5f);
  EXPECT_TRUE(ac_minor(ac) & 0x0001);

  // Saved, a setting outlives a reset; unsaved, it does not.
  rig.ask(0x8E, loop_dynamics(500.0f, 0.8f));
  rig.ask(0x8E, {0x4C, 0xFF});
  rig.ask(0x8E, Payload().u8(0xA8).u8(2).single(900.0f).single(20.0f).bytes);  // not saved
  rig.ask(0x25);
  rig.run(5);
  EXPECT_FLOAT_EQ(reported_single(rig, 0, 0), 500.0f);
  EXPECT_FLOAT_EQ(reported_single(rig, 0, 1), 0.8f);
  EXPECT_FLOAT_EQ(reported_single(rig, 2, 0), 300.0f);

  // What no loop could work with is refused with 0x13, and nothing changes.
  for (const Bytes& bad : {loop_dynamics(0.0f, 1.0f), loop_dynamics(100.0f, -1.0f), loop_dynamics(NAN, 1.0f),
                           Payload().u8(0xA8).u8(1).single(0.035f).single(2.0f).single(1.0f).bytes}) {
    const std::vector<Frame> answer = rig.ask(0x8E, bad);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].id, 0x13);
  }
  EXPECT_FLOAT_EQ(reported_single(rig, 0, 0), 500.0f);
}

TEST(SimLoop, TemperatureSettingsAndSteps) {
  struct Case {
    const char* name;
    const char* settings;
    bool ok;
  };
  const Case cases[] = {
      {"all", "aging=-0.5:tempco=0.2:tempswing=3:tempstep=2@3600,-1.5@7200", true},
      {"aging not a number", "aging=fast", false},
      {"tempswing negative", "tempswing=-1", false},
      {"step without a time", "tempstep=2", false},
      {"step too large", "tempstep=80@10", false},
  };
  for (const Case& c : cases) {
    vdoc::sim::Settings s;
    std::string error;
    EXPECT_EQ(vdoc::sim::apply_settings(s, c.settings, ':', error), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }

  // A step of the room shows in the board's temperature within about half
  // an hour; a receiver without a swing keeps its temperature otherwise.
  SimRig rig("tempswing=0:tempstep=3@4000");
  rig.run(3990);
  const float before = ac_temp(*find(rig.second(), 0x8F, 0xAC));
  rig.run(3600);
  const float after = ac_temp(*find(rig.second(), 0x8F, 0xAC));
  EXPECT_NEAR(after - before, 3.0f, 0.6f);
}
