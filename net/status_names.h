// The machine names of the receiver's codes and alarm bits, as the shared
// code tables give them (through the status labels): metric labels and JSON
// keys that stay when a panel text is reworded.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "state/status_snapshot.h"

namespace vdoc {

// The code's name, or "code_4f" for a code without one.
std::string code_name(std::span<const CodeLabel> labels, uint8_t code);

// The name of the minor alarm bit that only says a survey runs: no alarm
// for the page's headline.
inline constexpr const char* SURVEY_ALARM = "survey";

}  // namespace vdoc
