// What vdoc learns of the oscillator: the fit that separates aging from the
// temperature, the holdover prediction and its budget, and both against the
// simulator's known truth in batch runs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include "adev/osc_fit.h"
#include "adev/osc_holdover.h"
#include "adev/osc_watch.h"
#include "core/options.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "support/child_process.h"
#include "support/log_lines.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

constexpr double GAIN = 3.5;  // ppb per volt

std::string fresh_dir(const std::string& name) {
  const std::string dir = testing::TempDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Bins of a locked loop whose free oscillator drifts by aging ppb a day and
// tempco ppb a degree, with white noise of the bins' frequency.
std::vector<OscBin> bins_of(size_t n, double aging, double tempco, double swing, double noise, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, noise);
  std::vector<OscBin> bins;
  for (size_t i = 0; i < n; ++i) {
    OscBin b;
    b.t = 1.4e9 + (static_cast<double>(i) + 0.5) * OSC_BIN_SECONDS;
    const double day = b.t / 86400.0;
    b.temp = 35.0 + swing * std::sin(2 * M_PI * day);
    b.temp_rate = swing * 2 * M_PI * std::cos(2 * M_PI * day) / 24.0;
    const double free = 1.0 + aging * (b.t - 1.4e9) / 86400.0 + tempco * (b.temp - 35.0) + gauss(rng);
    b.osc = 0.001 * gauss(rng);  // the locked loop's own offset, near 0
    b.dac = (b.osc - free) / GAIN;
    bins.push_back(b);
  }
  return bins;
}

struct Summary {
  double aging, aging_sigma, tempco, tempco_sigma;
};

bool summary_of(const std::string& output, Summary& s) {
  const size_t at = output.rfind("*** oscillator: ");
  return at != std::string::npos &&
         std::sscanf(output.c_str() + at,
                     "*** oscillator: aging %lf ppb/day +- %lf, temperature coefficient %lf ppb/C +- %lf\n",
                     &s.aging, &s.aging_sigma, &s.tempco, &s.tempco_sigma) == 4;
}

}  // namespace

TEST(OscFit, SeparatesAgingFromTemperature) {
  struct Case {
    const char* name;
    size_t bins;
    double swing;  // degrees
    bool aging_valid, tempco_valid;
  };
  const Case cases[] = {
      {"a week with a daily swing", 7 * 144, 2.0, true, true},
      {"two hours near the day's coldest", OSC_FIT_MIN_BINS, 20.0, true, true},
      {"too few bins", OSC_FIT_MIN_BINS - 1, 2.0, false, false},
      {"a steady temperature", 2 * 144, 0.0, true, false},
  };
  for (const Case& c : cases) {
    const OscFit fit = fit_oscillator(bins_of(c.bins, -0.05, 0.12, c.swing, 0.002, 7), GAIN);
    ASSERT_EQ(fit.aging.valid, c.aging_valid) << c.name;
    ASSERT_EQ(fit.tempco.valid, c.tempco_valid) << c.name;
    if (!fit.aging.valid) continue;
    EXPECT_NEAR(fit.aging.value, -0.05, 3 * fit.aging.sigma) << c.name;
    EXPECT_NEAR(fit.aging.span_s, c.bins * OSC_BIN_SECONDS, 1.0) << c.name;
    if (fit.tempco.valid) {
      EXPECT_NEAR(fit.tempco.value, 0.12, 3 * fit.tempco.sigma) << c.name;
    }
  }
  // More data, a smaller uncertainty.
  const OscFit day = fit_oscillator(bins_of(144, -0.05, 0.12, 2.0, 0.002, 7), GAIN);
  const OscFit week = fit_oscillator(bins_of(7 * 144, -0.05, 0.12, 2.0, 0.002, 7), GAIN);
  EXPECT_LT(week.aging.sigma, day.aging.sigma / 5);
  EXPECT_LT(week.tempco.sigma, day.tempco.sigma);
}

TEST(OscHoldover, PredictionAndBudget) {
  OscWatch w;
  w.hold_x0 = 5.0;       // ns
  w.hold_f0 = 0.01;      // ppb: 1000 ns after 99500 s more
  w.hold_temp0 = w.hold_temp_now = 30.0;
  w.hold_secs = 0;
  const HoldoverPrediction p = predict_holdover(w, 1000.0, 0.0);
  EXPECT_DOUBLE_EQ(p.error_ns, 15.0);
  EXPECT_DOUBLE_EQ(p.sigma_ns, 0.0);
  EXPECT_NEAR(holdover_budget_left(w, 1000.0), 99500.0, 2.0);

  // Aging and temperature add their terms, and their uncertainties.
  w.hold_aging = {true, 0.864, 0.0864, 86400};  // 1e-5 ppb a second
  w.hold_tempco = {true, 0.1, 0.01, 86400};
  const HoldoverPrediction q = predict_holdover(w, 1000.0, 200.0);  // 200 degree-seconds
  EXPECT_NEAR(q.error_ns, 5.0 + 10.0 + 5.0 + 20.0, 1e-9);
  EXPECT_NEAR(q.sigma_ns, std::hypot(0.5, 2.0), 1e-9);

  // Spent already, or never within the horizon.
  w.hold_x0 = 2000.0;
  EXPECT_EQ(holdover_budget_left(w, 1000.0), 0.0);
  w = OscWatch{};
  EXPECT_LT(holdover_budget_left(w, 1000.0), 0.0);
}

TEST(OscHoldover, StartsFromTheLockedLoopAndNeedsItToPredict) {
  RcvrStatus& r = rcvr_status;
  r.year = 2026;
  r.week = 2400;
  r.disc_mode = 2;  // auto holdover straight away: nothing to start from
  r.holdover_secs = 5;
  osc_watch_report();
  EXPECT_TRUE(osc_watch.in_holdover);
  EXPECT_FALSE(osc_watch.predicting);

  // Locked for three loop time constants at a steady 0.01 ppb and 2 ns.
  r.disc_mode = r.disc_activity = 0;
  r.osc_offset = 0.01f;
  r.pps_offset = 2.0f;
  r.temperature = 30.0f;
  for (int s = 0; s < 300; ++s, ++r.tow) osc_watch_report();
  EXPECT_FALSE(osc_watch.in_holdover);
  r.disc_mode = 3;  // manual holdover
  r.temperature = 31.0f;
  for (uint32_t s = 1; s <= 100; ++s, ++r.tow) {
    r.holdover_secs = s;
    osc_watch_report();
  }
  ASSERT_TRUE(osc_watch.predicting);
  EXPECT_EQ(osc_watch.hold_secs, 100u);
  EXPECT_NEAR(osc_watch.predicted_ns, 2.0 + 0.01 * 100, 1e-6);  // no estimates yet: no aging, no temperature term
  EXPECT_NEAR(osc_watch.predicted_sigma_ns, 0.0, 1e-6);
  EXPECT_NEAR(osc_watch.hold_temp_integral, 100.0, 1e-4);
  EXPECT_NEAR(osc_watch.budget_left_s, (1000.0 - 3.0) / 0.01, 2.0);
}

TEST(OscHoldover, TheBudgetIsAnOption) {
  EXPECT_DOUBLE_EQ(options.holdover_budget_ns, 1000.0);
  struct Case {
    const char* arg;
    char rejected;
    double budget;
  };
  const Case cases[] = {{"/o=250", 0, 250.0}, {"/O=2.5e3", 0, 2500.0}, {"/o", 'o', 2500.0},
                        {"/o=0", 'o', 2500.0}, {"/o=-5", 'o', 2500.0}, {"/o=10us", 'o', 2500.0},
                        {"/o=nan", 'o', 2500.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(parse_option(c.arg), c.rejected) << c.arg;
    EXPECT_DOUBLE_EQ(options.holdover_budget_ns, c.budget) << c.arg;
  }
}

TEST(OscEstimates, ASimulatedWeekGivesTheAgingAndTemperatureCoefficientItWasGiven) {
  const std::string dir = fresh_dir("vdoc_osc_week");
  const RunResult r = run_vdoc(
      {"/y=sim:seed=11:start=1767225600:aging=-0.08:tempco=0.15:tempswing=1.5", "/b=604800", "/l"}, {.dir = dir});
  ASSERT_EQ(r.status, 0) << r.output;
  Summary s;
  ASSERT_TRUE(summary_of(r.output, s)) << r.output;
  // Within twice their one-sigma uncertainty, and that uncertainty small.
  EXPECT_NEAR(s.aging, -0.08, 2 * s.aging_sigma);
  EXPECT_NEAR(s.tempco, 0.15, 2 * s.tempco_sigma);
  EXPECT_LT(s.aging_sigma, 0.004);
  EXPECT_LT(s.tempco_sigma, 0.0075);

  // The log tells each estimate as it moves by more than its uncertainty.
  const LogLines log = read_log(dir + "/RIZED.LOG");
  std::vector<std::pair<double, double>> aging;
  for (const std::string& e : log.events) {
    double value, sigma, hours;
    if (std::sscanf(e.c_str(), "#! oscillator aging %lf ppb/day +- %lf over %lf h", &value, &sigma, &hours) == 3)
      aging.emplace_back(value, sigma);
  }
  ASSERT_GE(aging.size(), 2u);
  for (size_t i = 1; i < aging.size(); ++i)
    EXPECT_GE(std::fabs(aging[i].first - aging[i - 1].first) + 1e-5, aging[i].second) << "line " << i;  // as printed
  EXPECT_NEAR(aging.back().first, s.aging, aging.back().second);
}

TEST(OscEstimates, AHoldoverOfHoursIsPredictedWithinItsUncertainty) {
  // Two days locked, then the antenna is cut for three hours.
  const std::string dir = fresh_dir("vdoc_osc_holdover");
  const RunResult r =
      run_vdoc({"/y=sim:seed=11:start=1767225600:faults=alarms@172800+10800", "/b=184000", "/l"}, {.dir = dir});
  ASSERT_EQ(r.status, 0) << r.output;
  const LogLines log = read_log(dir + "/RIZED.LOG");
  int ended = 0;
  for (const std::string& e : log.events) {
    // measured: the simulator's true error, as it reports its phase in holdover
    double secs, predicted, sigma, measured;
    if (std::sscanf(e.c_str(), "#! holdover of %lf s ended: predicted error %lf ns +- %lf, measured %lf ns", &secs,
                    &predicted, &sigma, &measured) != 4)
      continue;
    ++ended;
    EXPECT_NEAR(secs, 10800, 60);
    EXPECT_NEAR(predicted, measured, 2 * sigma) << e;
    EXPECT_LT(sigma, 100.0) << e;  // a prediction that says something against the 1 us budget
  }
  EXPECT_EQ(ended, 1);
}
