// The receiver's two timing reports as values: what a packet says, read
// whole before anything is kept; applying a clean one to the state yields
// what it changed, and the observers (ADEV, log, panels, plot, snapshot,
// hook, time feed, query cycle) take that applied report in a fixed order.
#pragma once
#include <cstdint>

#include "codec/tsip_fields.h"
#include "state/status_words.h"

namespace vdoc {

// What became of a report; an observer names the outcomes it takes.
enum ReportOutcome : uint8_t {
  REPORT_TAKEN = 1,    // clean, and applied to the state
  REPORT_REFUSED = 2,  // clean, but telling a time that cannot be true: counted bad, not applied
  REPORT_SPOILED = 4,  // spoiled on the line: not applied
};

// 0x8F-AB, after the sub-code.
struct PrimaryReport {
  uint32_t tow;  // s into the GPS week
  uint16_t week;
  int16_t utc_offset;  // s
  uint8_t flags, seconds, minutes, hours, day, month;
  uint16_t year;
};
PrimaryReport read_primary_timing(tsip::FieldReader& f);

// A primary report applied to rcvr_status, and what that changed.
struct PrimaryApplied {
  ReportOutcome outcome = REPORT_SPOILED;
  bool time_jumped = false;   // taken, but not following the time before it
  bool reference_changed = false;   // between GPS and UTC time
  bool leap_second = false;         // second 60, or a second 0 twice
  bool utc_offset_changed = false;  // a known UTC offset changed
  int16_t utc_offset = 0;           // s, the report's
};

// Checks the report (clean: its packet ended cleanly) and, when its time can
// be true, applies it.
PrimaryApplied apply_primary_timing(PrimaryReport p, bool clean);

// 0x8F-AC, after the sub-code.
struct SupplementalReport {
  uint8_t rcvr_mode, disc_mode, survey_progress;  // progress in percent
  uint32_t holdover_secs;
  uint16_t critical_alarms, minor_alarms;
  uint8_t gps_status, disc_activity;
  float pps_offset;   // ns
  float osc_offset;   // ppb
  float dac_voltage;  // V
  float temperature;  // degrees C
  double latitude, longitude;  // rad
  double altitude;             // m
};
SupplementalReport read_supplemental_timing(tsip::FieldReader& f);

// A supplemental report applied to rcvr_status, and what that changed.
struct SupplementalApplied {
  ReportOutcome outcome = REPORT_SPOILED;  // taken or spoiled
  bool first = false;  // the first report taken in the run
  // The status codes and alarm words as the report taken before left them
  // (before the first: STATUS_BEFORE_FIRST_REPORT with this report's alarm
  // words, so that the first one writes no alarm change), and as this one
  // leaves them.
  StatusWords before, after;
};

// Takes a clean report over into rcvr_status, its measurements guarded; a
// spoiled one changes nothing.
SupplementalApplied apply_supplemental_timing(const SupplementalReport& s, bool clean);

// The observers of the timing reports that belong to the reports below
// the program: each takes the applied report.
void count_adev_sample(const SupplementalApplied& a);      // due by count, spoiled or not
void count_log_row(const SupplementalApplied& a);          // due by count; a spoiled report's row stays due
void take_stability_sample(const SupplementalApplied& a);
void remember_measurements(const SupplementalApplied& a);  // they become the last accepted ones
void refresh_adev_tables(const SupplementalApplied& a);
void mark_status_panel(const SupplementalApplied& a);
void write_status_changes(const SupplementalApplied& a);   // the log's "#!" lines and the event lines
void watch_oscillator(const SupplementalApplied& a);       // the estimates and their page
void add_plot_history(const SupplementalApplied& a);       // and the graph's first drawing

void note_time_taken(const PrimaryApplied& a);  // the log learns whether its next row's time is fresh
void write_time_comments(const PrimaryApplied& a);  // a new header, leap second, UTC offset
void mark_time_panel(const PrimaryApplied& a);

}  // namespace vdoc
