// Texts and colours of the status panel, by receiver code and alarm bit.
// The texts of one place share one length, so each overwrites the last.
#pragma once
#include "display/code_text.h"

namespace vdoc {

inline constexpr CodeText panel_rcvr_modes[] = {
    {0, "2D/3D positioning   ", GREEN}, {1, "Single satellite    ", GREEN}, {3, "2D positioning      ", GREEN},
    {4, "3D positioning      ", GREEN}, {5, "DGPS reference      ", GREEN}, {6, "2D clock hold       ", GREEN},
    {7, "Overdetermined clock", GREEN},
};
inline constexpr const char* panel_rcvr_mode_other = "Receiver mode ?%02X?  ";  // colour LIGHT_RED

inline constexpr CodeText panel_disc_modes[] = {
    {0, "Normal          ", GREEN}, {1, "Power-up        ", YELLOW}, {2, "Auto holdover   ", LIGHT_RED},
    {3, "Manual holdover ", YELLOW}, {4, "Recovery        ", YELLOW}, {6, "Disabled        ", LIGHT_RED},
};
inline constexpr const char* panel_disc_mode_other = "Discipline ?%02X? ";  // colour YELLOW

inline constexpr CodeText panel_gps_status[] = {
    {0, "Doing fixes     ", GREEN},  {1, "No GPS time     ", LIGHT_RED}, {3, "PDOP too high   ", LIGHT_RED},
    {8, "No usable sats  ", LIGHT_RED}, {9, "1 usable sat    ", LIGHT_RED}, {10, "2 usable sats   ", LIGHT_RED},
    {11, "3 usable sats   ", LIGHT_RED}, {12, "sat unusable    ", LIGHT_RED}, {16, "TRAIM rejected  ", LIGHT_RED},
};
inline constexpr const char* panel_gps_status_other = "GPS status:?%02X? ";  // colour YELLOW

inline constexpr CodeText panel_disc_activity[] = {
    {0, "Phase locked  ", GREEN}, {1, "Warming up    ", YELLOW}, {2, "Freq locking  ", YELLOW},
    {3, "Placing PPS   ", YELLOW}, {4, "Filter init   ", YELLOW}, {5, "OCXO comp     ", YELLOW},
    {6, "Discipline OFF", LIGHT_RED}, {8, "Recovery mode ", YELLOW},
};
inline constexpr const char* panel_disc_activity_other = "Discipline: %02X";  // colour LIGHT_RED

// Rows 0 to 4 of the alarm column.
inline constexpr AlarmText panel_critical_alarms[] = {
    {0x0001, 0x0001, "ROM:  BAD", LIGHT_RED, 0, nullptr, 0, "ROM:  OK ", GREEN},
    {0x0002, 0x0002, "RAM:  BAD", LIGHT_RED, 0, nullptr, 0, "RAM:  OK ", GREEN},
    {0x0004, 0x0004, "Power:BAD", LIGHT_RED, 0, nullptr, 0, "Power:OK ", GREEN},
    {0x0008, 0x0008, "FPGA: BAD", LIGHT_RED, 0, nullptr, 0, "FPGA: OK ", GREEN},
    {0x0010, 0x0010, "OSC:  BAD", LIGHT_RED, 0, nullptr, 0, "OSC:  OK ", GREEN},
};

// Rows 6 to 15 of the alarm column. Bit 5 (survey running) drives the survey
// block instead; bits 12 to 15 have the catch-all row 16.
inline constexpr AlarmText panel_minor_alarms[] = {
    {0x0001, 0x0001, "OSC age alarm ", LIGHT_RED, 0, nullptr, 0, "OSC age normal", GREEN},
    {0x0006, 0x0002, "Antenna open  ", YELLOW, 0x0004, "Antenna short ", LIGHT_RED, "Antenna OK    ", GREEN},
    {0x0008, 0x0008, "No sats usable", LIGHT_RED, 0, nullptr, 0, "Tracking sats ", GREEN},
    {0x0010, 0x0010, "Undisciplined ", LIGHT_RED, 0, nullptr, 0, "Discipline OK ", GREEN},
    {0x0040, 0x0040, "No saved posn ", LIGHT_RED, 0, nullptr, 0, "Position saved", GREEN},
    {0x0080, 0x0080, "LEAP PENDING! ", YELLOW, 0, nullptr, 0, "No leap second", GREEN},
    {0x0100, 0x0100, "Test mode set ", LIGHT_RED, 0, nullptr, 0, "Normal op mode", GREEN},
    {0x0200, 0x0200, "Saved posn BAD", LIGHT_RED, 0, nullptr, 0, "Saved posn OK ", GREEN},
    {0x0400, 0x0400, "EEPROM corrupt", LIGHT_RED, 0, nullptr, 0, "EEPROM data OK", GREEN},
    {0x0800, 0x0800, "No almanac    ", YELLOW, 0, nullptr, 0, "Almanac OK    ", GREEN},
};

}  // namespace vdoc
