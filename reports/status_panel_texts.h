// Texts and colours of the status panel, by receiver code and alarm bit.
// The texts of one place share one length, so each overwrites the last.
#pragma once
#include "display/code_text.h"

namespace vdoc {

inline constexpr CodeText panel_rcvr_modes[] = {
    {0, "2D/3D positioning   ", 2}, {1, "Single satellite    ", 2}, {3, "2D positioning      ", 2},
    {4, "3D positioning      ", 2}, {5, "DGPS reference      ", 2}, {6, "2D clock hold       ", 2},
    {7, "Overdetermined clock", 2},
};
inline constexpr const char* panel_rcvr_mode_other = "Receiver mode ?%02X?  ";  // colour 12

inline constexpr CodeText panel_disc_modes[] = {
    {0, "Normal          ", 2}, {1, "Power-up        ", 14}, {2, "Auto holdover   ", 12},
    {3, "Manual holdover ", 14}, {4, "Recovery        ", 14}, {6, "Disabled        ", 12},
};
inline constexpr const char* panel_disc_mode_other = "Discipline ?%02X? ";  // colour 14

inline constexpr CodeText panel_gps_status[] = {
    {0, "Doing fixes     ", 2},  {1, "No GPS time     ", 12}, {3, "PDOP too high   ", 12},
    {8, "No usable sats  ", 12}, {9, "1 usable sat    ", 12}, {10, "2 usable sats   ", 12},
    {11, "3 usable sats   ", 12}, {12, "sat unusable    ", 12}, {16, "TRAIM rejected  ", 12},
};
inline constexpr const char* panel_gps_status_other = "GPS status:?%02X? ";  // colour 14

inline constexpr CodeText panel_disc_activity[] = {
    {0, "Phase locked  ", 2}, {1, "Warming up    ", 14}, {2, "Freq locking  ", 14},
    {3, "Placing PPS   ", 14}, {4, "Filter init   ", 14}, {5, "OCXO comp     ", 14},
    {6, "Discipline OFF", 12}, {8, "Recovery mode ", 14},
};
inline constexpr const char* panel_disc_activity_other = "Discipline: %02X";  // colour 12

// Rows 0 to 4 of the alarm column.
inline constexpr AlarmText panel_critical_alarms[] = {
    {0x0001, 0x0001, "ROM:  BAD", 12, 0, nullptr, 0, "ROM:  OK ", 2},
    {0x0002, 0x0002, "RAM:  BAD", 12, 0, nullptr, 0, "RAM:  OK ", 2},
    {0x0004, 0x0004, "Power:BAD", 12, 0, nullptr, 0, "Power:OK ", 2},
    {0x0008, 0x0008, "FPGA: BAD", 12, 0, nullptr, 0, "FPGA: OK ", 2},
    {0x0010, 0x0010, "OSC:  BAD", 12, 0, nullptr, 0, "OSC:  OK ", 2},
};

// Rows 6 to 15 of the alarm column. Bit 5 (survey running) drives the survey
// block instead; bits 12 to 15 have the catch-all row 16.
inline constexpr AlarmText panel_minor_alarms[] = {
    {0x0001, 0x0001, "OSC age alarm ", 12, 0, nullptr, 0, "OSC age normal", 2},
    {0x0006, 0x0002, "Antenna open  ", 14, 0x0004, "Antenna short ", 12, "Antenna OK    ", 2},
    {0x0008, 0x0008, "No sats usable", 12, 0, nullptr, 0, "Tracking sats ", 2},
    {0x0010, 0x0010, "Undisciplined ", 12, 0, nullptr, 0, "Discipline OK ", 2},
    {0x0040, 0x0040, "No saved posn ", 12, 0, nullptr, 0, "Position saved", 2},
    {0x0080, 0x0080, "LEAP PENDING! ", 14, 0, nullptr, 0, "No leap second", 2},
    {0x0100, 0x0100, "Test mode set ", 12, 0, nullptr, 0, "Normal op mode", 2},
    {0x0200, 0x0200, "Saved posn BAD", 12, 0, nullptr, 0, "Saved posn OK ", 2},
    {0x0400, 0x0400, "EEPROM corrupt", 12, 0, nullptr, 0, "EEPROM data OK", 2},
    {0x0800, 0x0800, "No almanac    ", 14, 0, nullptr, 0, "Almanac OK    ", 2},
};

}  // namespace vdoc
