/*
 * Gives one oscillator snapshot in two forms that treat missing data differently: osc_status_json
 * keeps its top-level keys and sets null where something is not known, while osc_metrics_text
 * leaves the metric out. The JSON keeps nanoseconds and parts per billion; the metrics scale them
 * by 1e-9 to seconds and plain ratios. Both test the same known, valid and predicting flags, so a
 * new field needs handling in each.
 */
#include "net/status_osc.h"

#include <charconv>
#include <cmath>

#include "net/status_texts.h"

namespace vdoc {

namespace {

using json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so such a value turns to null. The argument's type picks the
// overload: a float passes through shortest first, a double goes in unchanged.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }
json number(float v) { return std::isfinite(v) ? json(shortest(v)) : json(nullptr); }

// The caller builds values before known is tested, so the parameters of an unknown group are read
// but then dropped in favour of null. As ordered_json keeps the order of insertion, waiting ends
// the object.
json group(const OscSnapshot& s, int g, json values) {
  if (!s.known[g]) return nullptr;
  values["waiting"] = s.waiting[g];
  return values;
}

// An estimate that is not valid is null as a whole; in a valid one each number can still be null
// by itself.
json estimate(const OscEstimate& e) {
  if (!e.valid) return nullptr;
  // A list of pairs that each start with a string becomes a JSON object, not an array.
  return {{"value", number(e.value)}, {"sigma", number(e.sigma)}, {"span_s", number(e.span_s)}};
}

// One gauge with its HELP and TYPE lines.
void gauge(std::string& out, const char* name, const char* help, double value) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" gauge\n");
  // to_chars ignores the locale, so the decimal sign is a point everywhere.
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 16);
  out.append(name).append(" ").append(text, r.ptr).append("\n");
}

}  // namespace

json osc_status_json(const OscSnapshot& s) {
  const DiscParams& p = s.params;
  json doc = json::object();
  doc["loop"] = group(s, DISC_GROUP_LOOP,
                      {{"time_constant_s", number(p.time_constant)}, {"damping", number(p.damping)}});
  doc["oscillator"] = group(s, DISC_GROUP_OSC,
                            {{"gain_hz_per_v", number(p.gain)},
                             {"min_dac_v", number(p.min_dac)},
                             {"max_dac_v", number(p.max_dac)}});
  doc["recovery"] = group(s, DISC_GROUP_RECOVERY,
                          {{"jam_sync_threshold_ns", number(p.jam_threshold)},
                           {"max_frequency_offset_ppb", number(p.max_freq_offset)}});
  doc["initial_dac"] = group(s, DISC_GROUP_INITIAL, {{"voltage_v", number(p.initial_dac)}});
  doc["applied_frequency_ppb"] = estimate(s.applied);
  doc["aging_ppb_per_day"] = estimate(s.aging);
  doc["temperature_coefficient_ppb_per_c"] = estimate(s.tempco);
  // The predicted figures are null until there is a prediction, while the holdover's seconds,
  // reported offset and budget do not wait for one.
  const auto predicted = [&](double v) { return s.predicting ? number(v) : json(nullptr); };
  // A budget_left_s below 0 stands for no figure: -1 gives null, while 0 gives 0 as long as a
  // prediction exists.
  if (s.in_holdover)
    doc["holdover"] = {{"seconds", s.holdover_secs},
                       {"predicted_error_ns", predicted(s.predicted_ns)},
                       {"predicted_error_sigma_ns", predicted(s.predicted_sigma_ns)},
                       {"reported_pps_offset_ns", number(s.measured_ns)},
                       {"budget_ns", number(s.budget_ns)},
                       {"budget_left_s", s.budget_left_s >= 0 ? predicted(s.budget_left_s) : json(nullptr)}};
  else
    doc["holdover"] = nullptr;
  return doc;
}

std::string osc_metrics_text(const OscSnapshot& s) {
  std::string out;
  const DiscParams& p = s.params;
  if (s.known[DISC_GROUP_LOOP]) {
    gauge(out, "vdoc_discipline_time_constant_seconds", "Time constant of the disciplining loop", shortest(p.time_constant));
    gauge(out, "vdoc_discipline_damping", "Damping factor of the disciplining loop", shortest(p.damping));
  }
  if (s.known[DISC_GROUP_OSC]) {
    gauge(out, "vdoc_oscillator_gain_hertz_per_volt", "Oscillator gain the loop works with", shortest(p.gain));
    gauge(out, "vdoc_dac_min_volts", "Lower limit of the DAC voltage", shortest(p.min_dac));
    gauge(out, "vdoc_dac_max_volts", "Upper limit of the DAC voltage", shortest(p.max_dac));
  }
  if (s.known[DISC_GROUP_RECOVERY]) {
    // Nanoseconds to seconds: a threshold of 300 ns becomes 3e-7.
    gauge(out, "vdoc_jam_sync_threshold_seconds", "PPS error beyond which recovery jams the PPS",
          shortest(p.jam_threshold) * 1e-9);
    gauge(out, "vdoc_max_frequency_offset_ratio", "Largest frequency offset the loop applies in recovery",
          shortest(p.max_freq_offset) * 1e-9);
  }
  if (s.known[DISC_GROUP_INITIAL])
    gauge(out, "vdoc_initial_dac_volts", "DAC voltage the receiver starts from", shortest(p.initial_dac));
  if (s.applied.valid)
    gauge(out, "vdoc_applied_frequency_ratio", "Frequency the loop applies through the DAC", s.applied.value * 1e-9);
  // Value and sigma share one flag and one scale, so they appear together and can be compared
  // directly.
  if (s.aging.valid) {
    gauge(out, "vdoc_oscillator_aging_ratio_per_day", "Drift of the free oscillator's frequency a day",
          s.aging.value * 1e-9);
    gauge(out, "vdoc_oscillator_aging_uncertainty_ratio_per_day", "One-sigma uncertainty of the aging",
          s.aging.sigma * 1e-9);
  }
  if (s.tempco.valid) {
    gauge(out, "vdoc_oscillator_temperature_coefficient_ratio_per_celsius",
          "Change of the oscillator's frequency per degree", s.tempco.value * 1e-9);
    gauge(out, "vdoc_oscillator_temperature_coefficient_uncertainty_ratio_per_celsius",
          "One-sigma uncertainty of the temperature coefficient", s.tempco.sigma * 1e-9);
  }
  // Tests predicting alone, whereas the JSON shows these figures only with in_holdover set too.
  if (s.predicting) {
    gauge(out, "vdoc_holdover_predicted_error_seconds", "Time error the holdover is predicted to have built up",
          s.predicted_ns * 1e-9);
    gauge(out, "vdoc_holdover_predicted_error_uncertainty_seconds", "One-sigma uncertainty of that prediction",
          s.predicted_sigma_ns * 1e-9);
    // A budget just spent, 0 s left, is still written; a negative figure leaves the metric out.
    if (s.budget_left_s >= 0)
      gauge(out, "vdoc_holdover_budget_left_seconds", "Predicted time until the holdover's time budget is spent",
            s.budget_left_s);
  }
  return out;
}

}  // namespace vdoc
