// The disciplining parameters report (0x8F-A8): decoded from its payload
// bytes into a value, then applied to the state; and the table of its
// fields with the ranges a value to be sent must keep.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codec/tsip_fields.h"
#include "state/disc_params.h"

namespace vdoc {

// One report: its parameter type and the singles that follow it.
struct DiscParamsReport {
  uint8_t type = 0;
  int count = 0;  // singles; 0 for a type this program does not know
  float value[DISC_MAX_FIELDS] = {};
};

// Singles a report of this type carries (0 for an unknown type).
int disc_param_singles(uint8_t type);

// Reads a report after the sub-code: the parameter type, then its singles.
DiscParamsReport read_disc_params(tsip::FieldReader& f);
// payload: the bytes after the sub-code, the parameter type first. Empty
// when the length is not the one the type has.
std::optional<DiscParamsReport> parse_disc_params(std::span<const uint8_t> payload);

// Takes a clean report over into disc_params and settles a pending setting;
// the oscillator page shows it at its next drawing.
void apply_disc_params(const DiscParamsReport& report);

// One value of a group, as the page shows it and the form checks it.
struct DiscField {
  int group;
  const char* name;
  const char* unit;
  float DiscParams::*member;
  float low, high;  // the range a value must keep to be sent
  int decimals;     // shown after the point
};

// The fields of a group, in the order the receiver carries them.
std::span<const DiscField> disc_group_fields(int group);
const char* disc_group_name(int group);

// Checks the values of a group (fields in order); false with why filled
// when one is outside its range or the DAC limits are crossed.
bool disc_values_allowed(int group, const float* values, char* why, size_t why_size);

}  // namespace vdoc
