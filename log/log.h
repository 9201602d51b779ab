// The log file: data rows, header blocks and "#!" event lines.
#pragma once
#include <cstdint>
#include <cstdio>

namespace vdoc {

extern std::FILE* log_file;      // null while logging is off
extern uint16_t log_elapsed;     // supplemental reports since the last data row
extern bool log_header_done;
extern uint8_t log_hour;
extern uint8_t logged_rcvr_mode, logged_gps_status, logged_disc_mode, logged_disc_activity;
extern uint32_t log_write_errors;  // lines that could not be written

void log_open();
void log_close();
void log_reopen();
void log_write_row();
void log_leap_second();
void log_status_changes();

}  // namespace vdoc
