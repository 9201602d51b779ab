// The texts of the receiver's status codes and alarm bits: one table per
// field, used by the status panel, the log's status-change lines, the
// status JSON and metrics, the hook and the service status. The panel's
// texts of one place share one length, so each overwrites the last; the
// log's texts are kept as log readers know them (blanks included).
#pragma once
#include "display/code_text.h"
#include "display/colour.h"

namespace vdoc {

inline constexpr CodeText rcvr_mode_rows[] = {
    {0, "auto_2d_3d", "2D/3D positioning   ", GREEN, "2D/3D"},
    {1, "single_satellite", "Single satellite    ", GREEN, "Single satellite"},
    {3, "fix_2d", "2D positioning      ", GREEN, "2D"},
    {4, "fix_3d", "3D positioning      ", GREEN, "3D"},
    {5, "dgps_reference", "DGPS reference      ", GREEN, "DGPS reference"},
    {6, "clock_hold_2d", "2D clock hold       ", GREEN, "2D clock hold"},
    {7, "overdetermined_clock", "Overdetermined clock", GREEN, "Overdetermined clock"},
};
inline constexpr CodeTable rcvr_mode_texts{rcvr_mode_rows, "Receiver mode ?%02X?  ", LIGHT_RED, "?%u?"};

inline constexpr CodeText disc_mode_rows[] = {
    {0, "normal", "Normal          ", GREEN, "Normal"},
    {1, "power_up", "Power-up        ", YELLOW, "Power-up"},
    {2, "auto_holdover", "Auto holdover   ", LIGHT_RED, "Auto holdover"},
    {3, "manual_holdover", "Manual holdover ", YELLOW, "Manual holdover"},
    {4, "recovery", "Recovery        ", YELLOW, "Recovery mode"},
    {6, "disabled", "Disabled        ", LIGHT_RED, "Disabled"},
};
inline constexpr CodeTable disc_mode_texts{disc_mode_rows, "Discipline ?%02X? ", YELLOW, "?%u?"};

inline constexpr CodeText gps_status_rows[] = {
    {0, "doing_fixes", "Doing fixes     ", GREEN, "Doing fixes"},
    {1, "no_gps_time", "No GPS time     ", LIGHT_RED, "No GPS time"},
    {3, "pdop_too_high", "PDOP too high   ", LIGHT_RED, "PDOP too high"},
    {8, "no_usable_sats", "No usable sats  ", LIGHT_RED, "No usable sats"},
    {9, "one_usable_sat", "1 usable sat    ", LIGHT_RED, "1 usable sat"},
    {10, "two_usable_sats", "2 usable sats   ", LIGHT_RED, "2 usable sats"},
    {11, "three_usable_sats", "3 usable sats   ", LIGHT_RED, "3 usable sats"},
    {12, "chosen_sat_unusable", "sat unusable    ", LIGHT_RED, "chosen sat unusable"},
    {16, "traim_rejected_fix", "TRAIM rejected  ", LIGHT_RED, "TRAIM rejected fix"},
};
inline constexpr CodeTable gps_status_texts{gps_status_rows, "GPS status:?%02X? ", YELLOW, "?%02X?"};

inline constexpr CodeText disc_activity_rows[] = {
    {0, "phase_locked", "Phase locked  ", GREEN, "Phase locking"},
    {1, "warming_up", "Warming up    ", YELLOW, "Warming up"},
    {2, "frequency_locking", "Freq locking  ", YELLOW, "Frequency locking"},
    {3, "placing_pps", "Placing PPS   ", YELLOW, "Placing PPS"},
    {4, "initializing_loop_filter", "Filter init   ", YELLOW, "Initializing loop filter"},
    {5, "compensating_ocxo", "OCXO comp     ", YELLOW, "Compensating OCXO"},
    {6, "inactive", "Discipline OFF", LIGHT_RED, "Inactive"},
    {8, "recovery", "Recovery mode ", YELLOW, "Recovery"},
};
inline constexpr CodeTable disc_activity_texts{disc_activity_rows, "Discipline: %02X", LIGHT_RED, "?%02X?"};

// Rows 0 to 4 of the panel's alarm column.
inline constexpr AlarmLine critical_alarm_lines[] = {
    {0x0001, {0x0001, "rom", {"ROM:  BAD", LIGHT_RED, "  ROM:BAD"}}, {}, {"ROM:  OK ", GREEN, "  ROM:OK"}},
    {0x0002, {0x0002, "ram", {"RAM:  BAD", LIGHT_RED, "  RAM:BAD"}}, {}, {"RAM:  OK ", GREEN, "  RAM:OK"}},
    {0x0004, {0x0004, "power", {"Power:BAD", LIGHT_RED, "  Power:BAD"}}, {}, {"Power:OK ", GREEN, "  Power:OK "}},
    {0x0008, {0x0008, "fpga", {"FPGA: BAD", LIGHT_RED, "  FPGA:BAD"}}, {}, {"FPGA: OK ", GREEN, "  FPGA:OK "}},
    {0x0010, {0x0010, "osc", {"OSC:  BAD", LIGHT_RED, "  OSC: BAD"}}, {}, {"OSC:  OK ", GREEN, "  OSC: OK "}},
};

// Rows 6 to 15 of the alarm column. Bit 5 (survey running) drives the survey
// block instead (minor_survey_bit); bits 12 to 15 have the catch-all row 16.
inline constexpr AlarmLine minor_alarm_lines[] = {
    {0x0001, {0x0001, "osc_age", {"OSC age alarm ", LIGHT_RED, "OSC age alarm   "}}, {},
     {"OSC age normal", GREEN, "OSC age normal   "}},
    {0x0006, {0x0002, "antenna_open", {"Antenna open  ", YELLOW, "Antenna open   "}},
     {0x0004, "antenna_short", {"Antenna short ", LIGHT_RED, "Antenna short   "}},
     {"Antenna OK    ", GREEN, "Antenna OK   "}},
    {0x0008, {0x0008, "no_sats_usable", {"No sats usable", LIGHT_RED, "No sats usable   "}}, {},
     {"Tracking sats ", GREEN, "Tracking sats   "}},
    {0x0010, {0x0010, "undisciplined", {"Undisciplined ", LIGHT_RED, "Undisciplined   "}}, {},
     {"Discipline OK ", GREEN, "Discipline OK   "}},
    {0x0040, {0x0040, "no_saved_position", {"No saved posn ", LIGHT_RED, "No saved posn   "}}, {},
     {"Position saved", GREEN, "Position saved   "}},
    {0x0080, {0x0080, "leap_pending", {"LEAP PENDING! ", YELLOW, "LEAP PENDING!    "}}, {},
     {"No leap second", GREEN, "No leap second   "}},
    {0x0100, {0x0100, "test_mode", {"Test mode set ", LIGHT_RED, "Test mode set    "}}, {},
     {"Normal op mode", GREEN, "Normal op mode   "}},
    {0x0200, {0x0200, "saved_position_bad", {"Saved posn BAD", LIGHT_RED, "Saved posn BAD   "}}, {},
     {"Saved posn OK ", GREEN, "Saved posn OK    "}},
    {0x0400, {0x0400, "eeprom_corrupt", {"EEPROM corrupt", LIGHT_RED, "EEPROM corrupt   "}}, {},
     {"EEPROM data OK", GREEN, "EEPROM data OK   "}},
    {0x0800, {0x0800, "no_almanac", {"No almanac    ", YELLOW, "No almanac    "}}, {},
     {"Almanac OK    ", GREEN, "Almanac OK    "}},
};

// The survey bit of the minor alarms: shown by the survey block, and
// without a text in the log's alarm lines.
inline constexpr AlarmBit minor_survey_bit{0x0020, "survey", {"Doing Survey", LIGHT_RED, ""}};

}  // namespace vdoc
