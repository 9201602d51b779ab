// The log file RIZED.LOG: data rows, header blocks and "#!" event lines.
// In a live run each report's lines are flushed to the file before the next
// report is read, so a killed program loses nothing that was logged. A batch
// run writes its lines in large blocks: its log is complete when it exits.
#pragma once
#include <cstdint>
#include <cstdio>

#include "state/counters.h"
#include "state/log_health.h"

namespace vdoc {

extern std::FILE* log_file;      // null while logging is off
extern uint32_t log_elapsed;     // supplemental reports since the last data row; wider than
                                 // the interval, so that interval + 1 does not wrap
extern uint8_t logged_rcvr_mode, logged_gps_status, logged_disc_mode, logged_disc_activity;
extern bool log_in_blocks;  // lines go to the file in large blocks (batch runs)

// Drops an open log without writing to it and forgets what was logged.
void reset_log();

void log_open();
void log_close();
// Closes and opens again when open, so that the next row starts a header.
void log_reopen();
void log_write_row();
void log_leap_second();
void log_utc_offset(int16_t new_offset);
void log_status_changes();

// Told of each status or alarm change as log_status_changes finds it, with
// the text of its "#!" line (without "#! "), and after each accepted
// supplemental report once its status has been compared. Registered by the
// program above this library.
using ChangeHandler = void (*)(bool alarm, const char* text);
using StatusHandler = void (*)();
void set_change_handlers(ChangeHandler on_change, StatusHandler on_status);
void reset_change_handlers();

// Appends one line (format ends with "\n") to the open log; does nothing
// while logging is off. A line that cannot be written is counted.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Pushes the lines written so far to the file (in blocks: once a block is
// half full); counts the lines lost when that fails.
void log_flush();

}  // namespace vdoc
