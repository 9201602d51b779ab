// The oscillator in /status.json and /metrics: the parameters the receiver
// reported, the estimates with their uncertainties, a holdover's prediction,
// and nothing of what is not known yet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "net/status_json.h"
#include "net/status_metrics.h"
#include "support/child_process.h"

using namespace vdoc;
using namespace vdoc::test;
using json = nlohmann::json;

namespace {

// A receiver in holdover with two parameter groups known, the loop and the oscillator, and the
// loop group also waiting. The other groups keep their defaults, so that both tests can check that
// unknown groups are left out even though the parameter struct is filled.
StatusSnapshot holding_snapshot() {
  StatusSnapshot s;
  OscSnapshot& o = s.osc;
  o.params = {100.0f, 1.2f, 0.035f, -5.0f, 5.0f, 300.0f, 50.0f, 0.25f};
  o.known[DISC_GROUP_LOOP] = o.known[DISC_GROUP_OSC] = true;
  o.waiting[DISC_GROUP_LOOP] = true;
  // Both estimates hold a flag, the value, its sigma and the span in seconds it rests on, here one
  // day.
  o.aging = {true, -0.02, 0.001, 86400};
  o.tempco = {true, 0.05, 0.004, 86400};
  o.in_holdover = o.predicting = true;
  o.holdover_secs = 3600;
  o.predicted_ns = 120.5;
  o.predicted_sigma_ns = 20.0;
  o.measured_ns = 118.0;
  o.budget_ns = 1000;
  o.budget_left_s = 7200;
  return s;
}

}  // namespace

TEST(StatusOsc, JsonHoldsWhatIsKnownAndNullForTheRest) {
  const StatusSnapshot s = holding_snapshot();
  const json doc = json::parse(status_json_text(&s, 1, 2))["oscillator"];
  EXPECT_DOUBLE_EQ(doc["loop"]["time_constant_s"], 100.0);
  // The parameter is a float, and 1.2f widened to double is 1.2000000477, which would fail here.
  // The text must therefore carry the float's short decimal form; the same holds for 0.035 below.
  EXPECT_DOUBLE_EQ(doc["loop"]["damping"], 1.2);
  EXPECT_TRUE(doc["loop"]["waiting"]);
  // The inner "oscillator" is the parameter group within the outer object of the same name.
  EXPECT_DOUBLE_EQ(doc["oscillator"]["gain_hz_per_v"], 0.035);
  EXPECT_FALSE(doc["oscillator"]["waiting"]);
  EXPECT_TRUE(doc["recovery"].is_null());
  EXPECT_TRUE(doc["initial_dac"].is_null());
  EXPECT_TRUE(doc["applied_frequency_ppb"].is_null());
  EXPECT_DOUBLE_EQ(doc["aging_ppb_per_day"]["value"], -0.02);
  EXPECT_DOUBLE_EQ(doc["aging_ppb_per_day"]["sigma"], 0.001);
  EXPECT_DOUBLE_EQ(doc["temperature_coefficient_ppb_per_c"]["span_s"], 86400);
  EXPECT_DOUBLE_EQ(doc["holdover"]["predicted_error_ns"], 120.5);
  EXPECT_DOUBLE_EQ(doc["holdover"]["reported_pps_offset_ns"], 118.0);
  EXPECT_DOUBLE_EQ(doc["holdover"]["budget_left_s"], 7200);

  // A snapshot nothing was reported to must still have every key, each null, so a reader of the
  // page can tell unknown from zero.
  const StatusSnapshot fresh;
  const json none = json::parse(status_json_text(&fresh, 1, 2))["oscillator"];
  for (const char* key : {"loop", "oscillator", "recovery", "initial_dac", "applied_frequency_ppb", "aging_ppb_per_day",
                          "temperature_coefficient_ppb_per_c", "holdover"})
    EXPECT_TRUE(none[key].is_null()) << key;
}

TEST(StatusOsc, MetricsPassPromtoolInBaseUnits) {
  const StatusSnapshot s = holding_snapshot();
  const std::string text = status_metrics_text(&s, status_labels(), {.last_packet_ns = 1, .now_ns = 2});
  // Both the exit status and the output are checked, so a mere remark from promtool fails the test
  // too.
  const RunResult check = run_program({"promtool", "check", "metrics"}, {.input = text});
  EXPECT_EQ(check.status, 0) << check.output << text;
  EXPECT_EQ(check.output, "") << text;
  // The snapshot is in ppb and nanoseconds, the metrics in ratios and seconds: -0.02 ppb per day
  // becomes -2e-11, and 120.5 ns becomes 1.205e-07 s.
  for (const char* line : {"vdoc_discipline_time_constant_seconds 100\n", "vdoc_discipline_damping 1.2\n",
                           "vdoc_oscillator_gain_hertz_per_volt 0.035\n", "vdoc_dac_min_volts -5\n",
                           "vdoc_oscillator_aging_ratio_per_day -2e-11\n",
                           "vdoc_holdover_predicted_error_seconds 1.205e-07\n",
                           "vdoc_holdover_budget_left_seconds 7200\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  // The bare name is searched for, so even a HELP or TYPE line without a sample would fail.
  for (const char* absent : {"vdoc_jam_sync_threshold_seconds", "vdoc_applied_frequency_ratio"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;

  const StatusSnapshot fresh;
  EXPECT_EQ(status_metrics_text(&fresh, status_labels(), {.last_packet_ns = 1, .now_ns = 2}).find("vdoc_holdover_predicted"), std::string::npos);
}
