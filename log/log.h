// The log file RIZED.LOG: data rows, header blocks and "#!" event lines.
// In a live run each line is in the file as soon as it is logged, and on the
// disk once its report is done, so a killed program loses nothing that was
// logged. A batch
// run writes its lines in large blocks: its log is complete when it exits.
// Only rows of a fresh, plausible time are written; where rows are missing a
// "#!" line before the next row names why.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "state/counters.h"
#include "state/log_health.h"
#include "state/status_words.h"

namespace vdoc {

extern std::FILE* log_file;      // null while the log is not open
extern uint32_t log_elapsed;     // supplemental reports since the last data row; wider than
                                 // the interval, so that interval + 1 does not wrap
extern bool log_in_blocks;  // lines go to the file in large blocks (batch runs)

// Drops an open log without writing to it and forgets what was logged.
void reset_log();

// Logging wanted (/l, key l): opens the file; when it cannot be opened the
// reason is said once and the open is tried again every log interval.
void log_open();
// Logging no longer wanted: closes the file.
void log_close();
// Starts a new header before the next row; a log whose file was moved or
// deleted is opened anew by its name.
void log_reopen();
void log_write_row();
// The row is due at a supplemental report that was spoiled on the line: it
// would repeat the last values, so it stays due for the next report.
void log_row_spoiled();
void log_leap_second();
void log_utc_offset(int16_t new_offset);
// One "#!" line (and event line) per status code or alarm word that differs
// between before and after, in the order of status_change_lines.
void log_status_changes(const StatusWords& before, const StatusWords& after);

// The status-change lines, without "#! ": the four status codes, then the
// two alarm words (with the texts of the bits that changed), each ending
// ": at tow N".
struct StatusChangeLine {
  bool alarm;  // an alarm word's, else a status code's
  std::string text;
};
std::vector<StatusChangeLine> status_change_lines(const StatusWords& before, const StatusWords& after, uint32_t tow);

// Once per accepted supplemental report: while logging is wanted but the
// file could not be opened, tries again every log interval.
void log_retry_due();
// Draws the log's label: its interval, OFF, or ERROR while it fails.
void log_show_label();

// Logging is wanted, whether or not the file is open now.
bool log_wanted();
// The last open was refused because another program holds the log.
bool log_held_elsewhere();
// Logging was wanted in this run and something it should hold is missing:
// lines not written, or a file never opened.
bool log_incomplete();

// Told by the primary timing report: a report was taken, so its time is
// fresh for the next row; or a report was refused as implausible.
void log_time_taken();
void log_time_refused();
// The time taken does not follow the last one (the receiver got the time,
// was reset, the line was opened again): the next row says so instead of
// counting the rows between as missing.
void log_time_jumped();

// Why rows are missing, for the "#!" line before the next row.
enum GapCause : uint8_t {
  GAP_NO_DATA = 1,       // no fresh timing report from the receiver
  GAP_IMPLAUSIBLE = 2,   // timing reports refused as implausible
  GAP_LOG_ERROR = 4,     // the log could not be opened or written
  GAP_OPERATOR = 8,      // the operator switched the log off
};

// Appends one line (format ends with "\n") to the open log; does nothing
// while logging is off. A line that cannot be written is counted.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Pushes the lines written so far to the file (in blocks: once a block is
// half full); counts the lines lost when that fails.
void log_flush();

}  // namespace vdoc
