#include "net/status_names.h"

#include <cstdio>

namespace vdoc {

namespace {

constexpr CodeName receiver_modes[] = {
    {0, "auto_2d_3d"},      {1, "single_satellite"}, {3, "fix_2d"},      {4, "fix_3d"},
    {5, "dgps_reference"}, {6, "clock_hold_2d"},    {7, "overdetermined_clock"},
};
constexpr CodeName discipline_modes[] = {
    {0, "normal"},   {1, "power_up"}, {2, "auto_holdover"},
    {3, "manual_holdover"}, {4, "recovery"}, {6, "disabled"},
};
constexpr CodeName gps_statuses[] = {
    {0, "doing_fixes"},       {1, "no_gps_time"},      {3, "pdop_too_high"},  {8, "no_usable_sats"},
    {9, "one_usable_sat"},    {10, "two_usable_sats"}, {11, "three_usable_sats"}, {12, "chosen_sat_unusable"},
    {16, "traim_rejected_fix"},
};
constexpr CodeName discipline_activities[] = {
    {0, "phase_locked"}, {1, "warming_up"}, {2, "frequency_locking"},   {3, "placing_pps"},
    {4, "initializing_loop_filter"},  {5, "compensating_ocxo"},  {6, "inactive"}, {8, "recovery"},
};
constexpr AlarmName critical_alarms[] = {
    {0x0001, "rom", "ROM bad", true, true},  {0x0002, "ram", "RAM bad", true, true}, {0x0004, "power", "Power bad", true, true},
    {0x0008, "fpga", "FPGA bad", true, true}, {0x0010, "osc", "Oscillator bad", true, true},
};
constexpr AlarmName minor_alarms[] = {
    {0x0001, "osc_age", "Oscillator age alarm", false, true},           {0x0002, "antenna_open", "Antenna open", false, true},
    {0x0004, "antenna_short", "Antenna short", false, true},     {0x0008, "no_sats_usable", "No satellites usable", false, true},
    {0x0010, "undisciplined", "Undisciplined", false, true},     {0x0020, "survey", "Survey running", false, false},
    {0x0040, "no_saved_position", "No saved position", false, true}, {0x0080, "leap_pending", "Leap second pending", false, true},
    {0x0100, "test_mode", "Test mode", false, true},         {0x0200, "saved_position_bad", "Saved position bad", false, true},
    {0x0400, "eeprom_corrupt", "EEPROM corrupt", false, true},    {0x0800, "no_almanac", "No almanac", false, true},
};

}  // namespace

const std::span<const CodeName> receiver_mode_names{receiver_modes}, discipline_mode_names{discipline_modes},
    gps_status_names{gps_statuses}, discipline_activity_names{discipline_activities};
const std::span<const AlarmName> critical_alarm_names{critical_alarms}, minor_alarm_names{minor_alarms};

std::string code_name(std::span<const CodeName> names, uint8_t code) {
  for (const CodeName& n : names)
    if (n.code == code) return n.name;
  char text[16];
  std::snprintf(text, sizeof text, "code_%02x", code);
  return text;
}

}  // namespace vdoc
