// The log file RIZED.LOG: data rows, header blocks and "#!" event lines.
// Each report's lines are flushed to the file before the next report is
// read, so a killed program loses nothing that was logged.
#pragma once
#include <cstdint>
#include <cstdio>

namespace vdoc {

extern std::FILE* log_file;      // null while logging is off
extern uint32_t log_elapsed;     // supplemental reports since the last data row; wider than
                                 // the interval, so that interval + 1 does not wrap
extern bool log_header_done;     // the header block follows the last open
extern uint8_t log_hour;         // hour of the last data row; 99 before the first
extern uint8_t logged_rcvr_mode, logged_gps_status, logged_disc_mode, logged_disc_activity;
extern uint32_t log_write_errors;  // log lines lost to failed writes, and failed opens
// True while the log cannot be written (a refused or failed open, a failed
// write), with the reason; the label reads "Log: ERROR" meanwhile.
extern bool log_failing;
extern char log_fail_reason[128];

void log_open();
void log_close();
// Closes and opens again when open, so that the next row starts a header.
void log_reopen();
void log_write_row();
void log_leap_second();
void log_utc_offset(int16_t new_offset);
void log_status_changes();

// Appends one line (format ends with "\n") to the open log; does nothing
// while logging is off. A line that cannot be written is counted.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Pushes the lines written so far to the file; counts them when that fails.
void log_flush();

}  // namespace vdoc
