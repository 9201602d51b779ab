// Stable machine names (snake_case) of the receiver's codes and alarm bits,
// for metric labels and JSON keys: panel texts may be reworded, these stay.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vdoc {

struct CodeName {
  uint8_t code;
  const char* name;
};

struct AlarmName {
  uint16_t bit;
  const char* name;
  const char* text;  // for people: the page's headline
  bool critical;
  bool attention;  // makes the page's headline yellow (a minor alarm worth a look)
};

extern const std::span<const CodeName> receiver_mode_names, discipline_mode_names, gps_status_names,
    discipline_activity_names;
extern const std::span<const AlarmName> critical_alarm_names, minor_alarm_names;

// The code's name, or "code_N" for a code without one.
std::string code_name(std::span<const CodeName> names, uint8_t code);

}  // namespace vdoc
