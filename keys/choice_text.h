// A line of text that reads differently depending on a setting: the
// prompts of the command keys and the variable lines of the help screen.
#pragma once

namespace vdoc {

struct ChoiceText {
  const char* text;              // shown when there is no condition or it holds; null: nothing
  const char* other = nullptr;   // shown when the condition does not hold
  bool (*condition)() = nullptr;

  const char* pick() const { return condition && !condition() ? other : text; }
};

// The conditions the texts depend on.
bool disciplining_on();
bool holdover_on();
bool pps_referenced_to_utc();
bool pps_on();
bool zero_ref_floating();
bool osc_on_rising_edge();
bool plot_interval_is_1s();
bool log_is_open();

}  // namespace vdoc
