// Texts of the log's status-change lines, by receiver code and alarm bit.
#pragma once
#include <cstdio>
#include <span>
#include <string>

#include "display/code_text.h"

namespace vdoc {

inline constexpr CodeText log_rcvr_modes[] = {
    {0, "2D/3D", 0},          {1, "Single satellite", 0}, {3, "2D", 0},
    {4, "3D", 0},             {5, "DGPS reference", 0},   {6, "2D clock hold", 0},
    {7, "Overdetermined clock", 0},
};

inline constexpr CodeText log_gps_status[] = {
    {0, "Doing fixes", 0},    {1, "No GPS time", 0},          {3, "PDOP too high", 0},
    {8, "No usable sats", 0}, {9, "1 usable sat", 0},         {10, "2 usable sats", 0},
    {11, "3 usable sats", 0}, {12, "chosen sat unusable", 0}, {16, "TRAIM rejected fix", 0},
};

inline constexpr CodeText log_disc_modes[] = {
    {0, "Normal", 0},          {1, "Power-up", 0},      {2, "Auto holdover", 0},
    {3, "Manual holdover", 0}, {4, "Recovery mode", 0}, {6, "Disabled", 0},
};

inline constexpr CodeText log_disc_activity[] = {
    {0, "Phase locking", 0},            {1, "Warming up", 0},        {2, "Frequency locking", 0},
    {3, "Placing PPS", 0},              {4, "Initializing loop filter", 0},
    {5, "Compensating OCXO", 0},        {6, "Inactive", 0},          {8, "Recovery", 0},
};

// One text per changed alarm, by the bit's new state; the trailing blanks
// belong to the texts.
inline constexpr AlarmText log_critical_alarms[] = {
    {0x0001, 0x0001, "  ROM:BAD", 0, 0, nullptr, 0, "  ROM:OK", 0},
    {0x0002, 0x0002, "  RAM:BAD", 0, 0, nullptr, 0, "  RAM:OK", 0},
    {0x0004, 0x0004, "  Power:BAD", 0, 0, nullptr, 0, "  Power:OK ", 0},
    {0x0008, 0x0008, "  FPGA:BAD", 0, 0, nullptr, 0, "  FPGA:OK ", 0},
    {0x0010, 0x0010, "  OSC: BAD", 0, 0, nullptr, 0, "  OSC: OK ", 0},
};

inline constexpr AlarmText log_minor_alarms[] = {
    {0x0001, 0x0001, "OSC age alarm   ", 0, 0, nullptr, 0, "OSC age normal   ", 0},
    {0x0006, 0x0002, "Antenna open   ", 0, 0x0004, "Antenna short   ", 0, "Antenna OK   ", 0},
    {0x0008, 0x0008, "No sats usable   ", 0, 0, nullptr, 0, "Tracking sats   ", 0},
    {0x0010, 0x0010, "Undisciplined   ", 0, 0, nullptr, 0, "Discipline OK   ", 0},
    {0x0040, 0x0040, "No saved posn   ", 0, 0, nullptr, 0, "Position saved   ", 0},
    {0x0080, 0x0080, "LEAP PENDING!    ", 0, 0, nullptr, 0, "No leap second   ", 0},
    {0x0100, 0x0100, "Test mode set    ", 0, 0, nullptr, 0, "Normal op mode   ", 0},
    {0x0200, 0x0200, "Saved posn BAD   ", 0, 0, nullptr, 0, "Saved posn OK    ", 0},
    {0x0400, 0x0400, "EEPROM corrupt   ", 0, 0, nullptr, 0, "EEPROM data OK   ", 0},
    {0x0800, 0x0800, "No almanac    ", 0, 0, nullptr, 0, "Almanac OK    ", 0},
};

// The text of a code, or "code 4F" for one the table lacks (for messages
// outside the log, which keeps its own fallback formats).
inline std::string code_text(std::span<const CodeText> table, uint8_t code) {
  if (const CodeText* e = find_code(table, code)) return e->text;
  char text[16];
  std::snprintf(text, sizeof text, "code %02X", code);
  return text;
}

}  // namespace vdoc
