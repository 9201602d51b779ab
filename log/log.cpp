#include "log/log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "display/format_text.h"
#include "display/panel_text.h"
#include "display/video.h"
#include "platform/events.h"
#include "platform/file_open.h"
#include "platform/file_sync.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/satellites.h"

namespace vdoc {

std::FILE* log_file = nullptr;
uint32_t log_elapsed = 0;
uint8_t logged_rcvr_mode = 7, logged_gps_status = 0, logged_disc_mode = 0, logged_disc_activity = 0;
bool log_in_blocks = false;

namespace {

bool log_header_done = false;  // the header block follows the last open
uint8_t log_hour = 99;        // hour of the last data row; 99 before the first
uint32_t unflushed_lines = 0;  // written into the stream's buffer, not yet to the file
long unflushed_bytes = 0;     // their length
bool line_failed = false;      // a line since the last flush could not be written
int line_errno = 0;            // why it could not
bool failed_opening = false;   // log_failing comes from a refused or failed open
long whole_size = -1;          // bytes of the file up to the end of the last line flushed; -1 unknown

// A batch run re-reads a recording and can make its log again: its lines
// are gathered here and go to the file a block at a time, and at the close.
constexpr std::size_t BLOCK_SIZE = 32 * 1024;
char block[BLOCK_SIZE];
std::size_t block_len = 0;

constexpr int LABEL_ROW = 4, LABEL_COL = 38;
constexpr double TEMPERATURE_STEP = 0.02;  // degrees C between two rows worth a line

void draw_log_label() {
  if (log_failing)
    draw_text(LABEL_ROW, LABEL_COL, LIGHT_RED, "Log: ERROR    ");
  else if (log_file)
    draw_textf(LABEL_ROW, LABEL_COL, GREY, "Log: %5u sec", static_cast<unsigned>(options.log_interval));
  else
    draw_text(LABEL_ROW, LABEL_COL, GREY, "Log: OFF      ");
}

// The log as a full path: the journal of a service does not show the
// working folder. The bare name when the folder cannot be named.
std::string log_path() {
  char folder[4096];
  if (getcwd(folder, sizeof folder) == nullptr) return log_file_name;
  return std::string(folder) + (folder[1] != 0 ? "/" : "") + log_file_name;
}

// The log cannot be written: said once on standard error, shown on the
// label until writing works again.
void log_fails(const char* what, const char* reason) {
  std::snprintf(log_fail_reason, sizeof log_fail_reason, "%s", reason);
  if (log_failing) return;
  log_failing = true;
  event_report(EVENT_LOG, EVENT_ERROR, "%s: %s: %s", log_path().c_str(), what, reason);
  draw_log_label();
}

void log_works(const char* what) {
  if (!log_failing) return;
  log_failing = false;
  failed_opening = false;
  log_fail_reason[0] = 0;
  event_report(EVENT_LOG, EVENT_INFO, "%s: %s", log_path().c_str(), what);
  draw_log_label();
}

const char* time_ref() { return (rcvr_status.timing_flags & 0x01) ? "UTC" : "GPS"; }

// The time line of the header and of a leap second, after its lead-in.
void log_time_line(const char* lead_in) {
  const RcvrStatus& r = rcvr_status;
  log_line("%s%02d:%02d:%02d %s   %02d %s %04d - interval %u seconds\n", lead_in, r.hours, r.minutes, r.seconds,
           time_ref(), r.day, month_name(r.month), r.year, static_cast<unsigned>(options.log_interval));
}

// Hands the gathered lines to the stream.
void move_block() {
  if (block_len == 0) return;
  if (std::fwrite(block, 1, block_len, log_file) != block_len) {
    line_failed = true;
    line_errno = errno;
    std::clearerr(log_file);
  }
  block_len = 0;
}

// How far the file holds whole lines: the end of its last line in the
// length bytes from from, and how many lines end there; from itself when it
// cannot be read. Reads no more than was written since from.
long whole_lines_end(long from, long length, uint32_t& lines) {
  lines = 0;
  std::string why;
  std::FILE* f = open_read_regular(log_file_name, why);
  if (!f) return from;
  long end = from;
  if (std::fseek(f, from, SEEK_SET) == 0) {
    char buf[4096];
    long pos = from;
    for (std::size_t n; pos - from < length && (n = std::fread(buf, 1, std::min<long>(sizeof buf, from + length - pos), f)) > 0;
         pos += static_cast<long>(n))
      for (std::size_t i = 0; i < n; ++i)
        if (buf[i] == '\n') {
          ++lines;
          end = pos + static_cast<long>(i) + 1;
        }
  }
  std::fclose(f);
  return end;
}

void log_header() {
  log_line("#\n");
  log_time_line("#  ");
  log_line("#\n");
  log_line("# tow\t\t\tpps(sec) \tosc(ppb)\tdac(v)  \ttemp(C)\t\tsats\n");
}

}  // namespace

void log_line(const char* format, ...) {
  if (!log_file) return;
  // Formatted here and written whole: the C library's stream formatting
  // costs more than the write. A line too long for the buffer is rare.
  char line[512];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = format_text(line, sizeof line, format, args);
  const bool whole = n >= 0 && static_cast<std::size_t>(n) < sizeof line;
  if (whole && log_in_blocks) {
    if (block_len + n > sizeof block) move_block();
    std::memcpy(block + block_len, line, n);
    block_len += n;
  } else if (whole) {
    n = std::fwrite(line, 1, n, log_file) == static_cast<std::size_t>(n) ? n : -1;
  } else if (n >= 0) {
    move_block();  // the lines before it go first
    n = std::vfprintf(log_file, format, again);
  }
  va_end(again);
  va_end(args);
  if (n < 0) {
    ++log_write_errors;
    line_failed = true;
    line_errno = errno;
    std::clearerr(log_file);
  } else {
    ++unflushed_lines;
    unflushed_bytes += n;
  }
}

namespace {

// Pushes every line written so far to the file.
void flush_lines() {
  if (!log_file || (unflushed_lines == 0 && !line_failed)) return;
  move_block();
  const bool flushed = std::fflush(log_file) == 0;
  const int flush_errno = errno;
  if (!flushed || line_failed) {
    // The stream drops its buffer after a failed write, but a write that a
    // full disk cut short has left the start of a line in the file. Cutting
    // the file back to its last whole line keeps every line complete, and
    // lines written once there is room again start on a line of their own.
    // The lines since the last flush that are not whole in the file are lost.
    std::clearerr(log_file);
    uint32_t kept = 0;
    if (whole_size >= 0) {
      whole_size = whole_lines_end(whole_size, unflushed_bytes, kept);
      file_cut(log_file, whole_size);
    }
    log_write_errors += unflushed_lines > kept ? unflushed_lines - kept : 0;
    log_fails("cannot write the log", std::strerror(flushed ? line_errno : flush_errno));
  } else if (!options.batch && !file_sync(log_file)) {
    // A batch run re-reads a recording and can make its log again; a live
    // log is also pushed onto the disk, to survive a power cut.
    log_write_errors += unflushed_lines;
    log_fails("cannot write the log", std::strerror(errno));
  } else {
    // Counted rather than asked for: no system call per second.
    if (whole_size >= 0) whole_size += unflushed_bytes;
    if (unflushed_lines != 0) log_works("written again");
  }
  unflushed_lines = 0;
  unflushed_bytes = 0;
  line_failed = false;
}

}  // namespace

void log_flush() {
  if (log_in_blocks && block_len < BLOCK_SIZE / 2 && !line_failed) return;
  flush_lines();
}

void reset_log() {
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
  log_elapsed = 0;
  log_header_done = false;
  log_hour = 99;
  logged_rcvr_mode = 7;
  logged_gps_status = logged_disc_mode = logged_disc_activity = 0;
  unflushed_lines = 0;
  unflushed_bytes = 0;
  line_failed = false;
  line_errno = 0;
  failed_opening = false;
  whole_size = -1;
  block_len = 0;
  log_in_blocks = false;
  reset_change_handlers();
}

void log_open() {
  if (log_file) return;
  // Only a regular file: a FIFO would hang the program, a device swallow
  // the rows.
  std::string why;
  log_file = open_append_regular(log_file_name, why);
  if (!log_file) {
    ++log_write_errors;
    failed_opening = true;
    log_fails("cannot open the log, logging is off", why.c_str());
  } else if (failed_opening) {
    log_works("opened");
  }
  whole_size = log_file && std::fseek(log_file, 0, SEEK_END) == 0 ? std::ftell(log_file) : -1;
  unflushed_lines = 0;
  unflushed_bytes = 0;
  line_failed = false;
  log_header_done = false;
  draw_log_label();
  log_elapsed = options.log_interval + 1u;
}

namespace {

// ended: logging stops here, so a write failure no longer stands.
void close_file(bool ended) {
  if (log_file) {
    flush_lines();
    // Lines written straight to the stream since the last flush are lost
    // when the close fails; count at least one.
    if (std::fclose(log_file) != 0) log_write_errors += unflushed_lines ? unflushed_lines : 1;
    if (ended) {
      log_failing = failed_opening = false;
      log_fail_reason[0] = 0;
    }
  }
  log_file = nullptr;
  block_len = 0;
  unflushed_lines = 0;
  line_failed = false;
  log_header_done = false;
  draw_log_label();
}

}  // namespace

void log_close() { close_file(true); }

void log_reopen() {
  if (!log_file) return;
  close_file(false);
  log_open();
}

void log_write_row() {
  RcvrStatus& r = rcvr_status;
  if (!log_file || r.tow == 0) return;  // no time yet: the row stays due
  if (log_hour != r.hours) log_reopen();  // every hour starts with a header
  log_hour = r.hours;
  if (!log_file) return;
  if (!log_header_done) {
    log_header_done = true;
    log_header();
  }
  if (r.last_temperature != 0) {
    const float step = r.temperature - r.last_temperature;
    if (std::fabs(step) >= TEMPERATURE_STEP)
      log_line("#! temperature spike: %f at tow %lu\n", step, static_cast<unsigned long>(r.tow));
  }
  log_line("%02d:%02d:%02d  %6lu\t%g\t%f\t%f\t%f\t%d \n", r.hours, r.minutes, r.seconds,
           static_cast<unsigned long>(r.tow), static_cast<double>(r.pps_offset) / 1e9, r.osc_offset, r.dac_voltage,
           r.temperature, used_sat_count);
  log_elapsed = 0;
  log_flush();
}

void log_leap_second() {
  if (!log_file) return;
  log_line("#\n");
  log_time_line("#! Leapsecond: ");
  log_line("#\n");
  log_flush();
}

void log_utc_offset(int16_t new_offset) {
  if (!log_file) return;
  log_line("#\n");
  log_line("#! New UTC offset: %d seconds\n", new_offset);
  log_line("#\n");
  log_flush();
}

}  // namespace vdoc
