/*
 * Turns the payload of a disciplining parameters report into a value, copies it into the shared
 * disc_params state, and checks values before they are sent. One table of fields drives both
 * directions: its row order within a group is the order of the singles in the report and of the
 * values array in the check. The parameter type serves directly as the group number, so a group's
 * row count has to match its entry in singles_of_type.
 */
#include "reports/disc_params.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace vdoc {

namespace {

// Singles after the parameter type, by type.
constexpr int singles_of_type[DISC_GROUPS] = {2, 3, 2, 1};

// The ranges are those a Thunderbolt-class unit works in; a value beyond
// them is a typing slip more often than a wish, and a loop set that far off
// can drive the oscillator away from GPS time for hours.
constexpr DiscField fields[] = {
    {DISC_GROUP_LOOP, "Time constant", "s", &DiscParams::time_constant, 10.0f, 10000.0f, 1},
    {DISC_GROUP_LOOP, "Damping", "", &DiscParams::damping, 0.1f, 10.0f, 3},
    {DISC_GROUP_OSC, "Gain", "Hz/V", &DiscParams::gain, 0.001f, 10.0f, 6},
    {DISC_GROUP_OSC, "Min DAC", "V", &DiscParams::min_dac, -10.0f, 10.0f, 3},
    {DISC_GROUP_OSC, "Max DAC", "V", &DiscParams::max_dac, -10.0f, 10.0f, 3},
    {DISC_GROUP_RECOVERY, "Jam sync threshold", "ns", &DiscParams::jam_threshold, 50.0f, 2000.0f, 1},
    {DISC_GROUP_RECOVERY, "Max freq offset", "ppb", &DiscParams::max_freq_offset, 1.0f, 500.0f, 3},
    {DISC_GROUP_INITIAL, "Initial DAC", "V", &DiscParams::initial_dac, -10.0f, 10.0f, 5},
};

constexpr const char* group_names[DISC_GROUPS] = {"Loop dynamics", "Oscillator", "Recovery", "Initial DAC voltage"};

}  // namespace

int disc_param_singles(uint8_t type) { return type < std::size(singles_of_type) ? singles_of_type[type] : 0; }

DiscParamsReport read_disc_params(tsip::FieldReader& f) {
  DiscParamsReport r;
  r.type = f.u8();
  r.count = disc_param_singles(r.type);
  // An unknown type has count 0, so nothing after the type byte is read.
  for (int i = 0; i < r.count; ++i) r.value[i] = f.f32();
  return r;
}

std::optional<DiscParamsReport> parse_disc_params(std::span<const uint8_t> payload) {
  tsip::FieldReader f{payload};
  const DiscParamsReport r = read_disc_params(f);
  // Type 0, for example, needs 1 + 2 * 4 = 9 bytes.
  if (!f.exact()) return std::nullopt;
  return r;
}

// Finds one unbroken run, so the rows of a group must stay adjacent in the table. A group without
// rows gives an empty span.
std::span<const DiscField> disc_group_fields(int group) {
  size_t first = 0;
  while (first < std::size(fields) && fields[first].group != group) ++first;
  size_t end = first;
  while (end < std::size(fields) && fields[end].group == group) ++end;
  return std::span<const DiscField>(fields).subspan(first, end - first);
}

const char* disc_group_name(int group) { return group >= 0 && group < DISC_GROUPS ? group_names[group] : "?"; }

bool disc_values_allowed(int group, const float* values, char* why, size_t why_size) {
  const std::span<const DiscField> f = disc_group_fields(group);
  for (size_t i = 0; i < f.size(); ++i) {
    if (std::isfinite(values[i]) && values[i] >= f[i].low && values[i] <= f[i].high) continue;
    std::snprintf(why, why_size, "%s must be %g to %g%s%s", f[i].name, f[i].low, f[i].high, *f[i].unit ? " " : "",
                  f[i].unit);
    return false;
  }
  // Indexes 1 and 2 follow the table: Gain, Min DAC, Max DAC. Equal limits are refused too.
  if (group == DISC_GROUP_OSC && values[1] >= values[2]) {
    std::snprintf(why, why_size, "Min DAC must be below Max DAC");
    return false;
  }
  const DiscParamsState& s = disc_params;
  // The receiver's own limits count only once it has reported them; until then the table's -10 to
  // 10 V alone applies.
  if (group == DISC_GROUP_INITIAL && s.known[DISC_GROUP_OSC] &&
      (values[0] < s.reported.min_dac || values[0] > s.reported.max_dac)) {
    std::snprintf(why, why_size, "Initial DAC must be within the DAC limits, %g to %g V", s.reported.min_dac,
                  s.reported.max_dac);
    return false;
  }
  return true;
}

void apply_disc_params(const DiscParamsReport& report) {
  // Also keeps an unknown type from indexing the per-group arrays below.
  if (report.count == 0) return;
  DiscParamsState& s = disc_params;
  const std::span<const DiscField> f = disc_group_fields(report.type);
  bool same = true;
  for (size_t i = 0; i < f.size(); ++i) {
    s.reported.*f[i].member = report.value[i];
    same = same && s.sent.*f[i].member == report.value[i];
  }
  s.known[report.type] = true;
  // Only a report that answers a pending setting changes took_other; one differing value is enough
  // to set it.
  if (s.waiting[report.type]) {
    s.waiting[report.type] = false;
    s.took_other[report.type] = !same;
  }
}

}  // namespace vdoc
