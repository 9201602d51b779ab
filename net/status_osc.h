// The oscillator's part of /status.json and of /metrics: the disciplining
// parameters, the estimates and a holdover's prediction.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "state/osc_snapshot.h"

namespace vdoc {

nlohmann::ordered_json osc_status_json(const OscSnapshot& s);

// Metric lines in the text exposition format, HELP and TYPE included.
std::string osc_metrics_text(const OscSnapshot& s);

}  // namespace vdoc
