// The model's life: power-up, warm-up, survey and disciplining to phase
// lock, measurements like a locked unit's, a moving sky, and runs that a
// seed repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/sim_rig.h"

using namespace vdoc::test;

namespace {

// Overlapping Allan deviation of phase data (seconds) at tau = n samples.
double oadev(const std::vector<double>& x, size_t n) {
  double sum = 0;
  size_t terms = 0;
  for (size_t i = n; i + n < x.size(); ++i, ++terms) {
    const double d = x[i + n] - 2 * x[i] + x[i - n];
    sum += d * d;
  }
  return terms ? std::sqrt(sum / (2.0 * terms)) / n : 0;
}

}  // namespace

TEST(SimLife, PowerUpWarmsSurveysAndLocksInOrder) {
  SimRig rig("warmup=120:survey=300");
  // The discipline activity goes warming up, frequency locking, placing the
  // PPS, starting the loop filter, phase locked; each once, in this order.
  std::vector<int> activities;
  bool survey_alarm_seen = false, survey_done = false;
  for (int s = 0; s < 2000; ++s) {
    const std::vector<Frame> frames = rig.second();
    const Frame* ac = find(frames, 0x8F, 0xAC);
    ASSERT_NE(ac, nullptr);
    if (activities.empty() || activities.back() != ac_activity(*ac)) activities.push_back(ac_activity(*ac));
    if (ac_minor(*ac) & 0x0020) survey_alarm_seen = true;
    if (survey_alarm_seen && !(ac_minor(*ac) & 0x0020)) survey_done = true;
    if (s == 0) {
      EXPECT_EQ(ac_disc_mode(*ac), 1);  // power-up
      EXPECT_TRUE(ac_minor(*ac) & 0x0010);  // not disciplining yet
      EXPECT_EQ(ac_gps_status(*ac), 8);  // no satellites yet
    }
  }
  EXPECT_EQ(activities, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_TRUE(survey_alarm_seen);
  EXPECT_TRUE(survey_done);
  const Frame ac = *find(rig.second(), 0x8F, 0xAC);
  EXPECT_EQ(ac_disc_mode(ac), 0);
  EXPECT_EQ(ac_gps_status(ac), 0);
  EXPECT_EQ(ac_minor(ac), 0);
  EXPECT_EQ(ac_critical(ac), 0);
}

TEST(SimLife, LockedMeasurementsAndTheirStability) {
  SimRig rig("warmup=60:survey=60");
  ASSERT_TRUE(rig.run_until_locked());
  rig.run(3600);  // the loop settles

  std::vector<double> pps, temp, dac;
  for (int s = 0; s < 30000; ++s) {
    const Frame ac = *find(rig.second(), 0x8F, 0xAC);
    ASSERT_EQ(ac_activity(ac), 0) << "second " << s;
    pps.push_back(ac_pps(ac) * 1e-9);
    temp.push_back(ac_temp(ac));
    dac.push_back(ac_dac(ac));
    ASSERT_LT(std::abs(ac_pps(ac)), 30.0f);   // ns
    ASSERT_LT(std::abs(ac_osc(ac)), 0.05f);   // ppb: a few parts per trillion
    ASSERT_GT(ac_temp(ac), 20.0f);
    ASSERT_LT(ac_temp(ac), 50.0f);
  }
  // The ADEV of the PPS falls from about 1e-9 at 1 s toward 1e-12.
  const double a1 = oadev(pps, 1), a100 = oadev(pps, 100), a10000 = oadev(pps, 10000);
  EXPECT_GT(a1, 5e-10);
  EXPECT_LT(a1, 3e-9);
  EXPECT_LT(a100, a1 / 30);
  EXPECT_LT(a10000, 3e-12);
  EXPECT_GT(a10000, 5e-14);

  // The DAC follows the temperature: the loop cancels the oscillator's
  // temperature coefficient.
  double mt = 0, md = 0;
  for (size_t i = 0; i < temp.size(); ++i) mt += temp[i], md += dac[i];
  mt /= temp.size();
  md /= dac.size();
  double stt = 0, sdd = 0, std_ = 0;
  for (size_t i = 0; i < temp.size(); ++i) {
    stt += (temp[i] - mt) * (temp[i] - mt);
    sdd += (dac[i] - md) * (dac[i] - md);
    std_ += (temp[i] - mt) * (dac[i] - md);
  }
  EXPECT_LT(std_ / std::sqrt(stt * sdd), -0.8);
  EXPECT_GT(std::sqrt(stt / temp.size()), 0.05);  // the temperature does drift
}

TEST(SimLife, SatellitesRiseAndSet) {
  SimRig rig;
  rig.run(60);
  std::set<int> ever;
  std::set<int> first;
  for (int hour = 0; hour < 12; ++hour) {
    const Frame levels = rig.ask(0x27).at(0);
    std::set<int> now;
    for (int i = 0; i < levels.body.at(0); ++i) now.insert(levels.body[1 + 5 * i]);
    EXPECT_GE(now.size(), 5u) << "hour " << hour;
    EXPECT_LE(now.size(), 12u);
    if (hour == 0) first = now;
    ever.insert(now.begin(), now.end());
    rig.run(3600);
  }
  EXPECT_GT(ever.size(), first.size() + 8);  // new ones rose as others set
}

TEST(SimLife, ASeedRepeatsTheRunByteForByte) {
  const auto day_of = [](const std::string& settings) {
    SimRig rig(settings);
    rig.ask(0x8E, {0xA5, 0x00, 0x55, 0x00, 0x00});
    for (int s = 0; s < 7200; ++s) {
      rig.second();
      if (s % 25 == 3) rig.ask(0x27);
      if (s == 1000) rig.ask(0x8E, {0xA3, 0x02});
    }
    return rig.sent;
  };
  const Bytes a = day_of("seed=42:faults=corrupt@100/50,silence@2000+5");
  EXPECT_EQ(a, day_of("seed=42:faults=corrupt@100/50,silence@2000+5"));
  EXPECT_NE(a, day_of("seed=43:faults=corrupt@100/50,silence@2000+5"));
}

TEST(SimLife, FaultsDoNotChangeTheMeasurements) {
  const auto pps_of = [](const std::string& settings) {
    SimRig rig(settings);
    std::vector<float> pps;
    for (int s = 0; s < 600; ++s)
      for (const Frame& f : rig.second())
        if (f.id == 0x8F && f.sub() == 0xAC && f.body.size() == 68 && s > 200 && s < 250) pps.push_back(ac_pps(f));
    return pps;
  };
  EXPECT_EQ(pps_of("seed=5"), pps_of("seed=5:faults=garbage@100/7,unknown@150/3"));
}
