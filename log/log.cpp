// Placeholder: opening and closing work; the lines come with the timing reports.
#include "log/log.h"

#include "core/options.h"

namespace vdoc {

std::FILE* log_file = nullptr;
uint16_t log_elapsed = 0;
bool log_header_done = false;
uint8_t log_hour = 99;
uint8_t logged_rcvr_mode = 7, logged_gps_status = 0, logged_disc_mode = 0, logged_disc_activity = 0;
uint32_t log_write_errors = 0;

void log_open() {
  if (log_file) return;
  log_file = std::fopen(log_file_name, "a");
  log_header_done = false;
  log_elapsed = static_cast<uint16_t>(options.log_interval + 1);
}

void log_close() {
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
  log_header_done = false;
}
void log_reopen() {}
void log_write_row() {}
void log_leap_second() {}
void log_status_changes() {}

}  // namespace vdoc
