#include "log/log.h"

#include <unistd.h>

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

namespace {

constexpr int LABEL_ROW = 4, LABEL_COL = 38;
constexpr double TEMPERATURE_STEP = 0.02;  // degrees C between two rows worth a line
constexpr uint32_t SECONDS_PER_WEEK = 604800;

void draw_log_label() {
  if (log_state.log_failing)
    draw_text(LABEL_ROW, LABEL_COL, LIGHT_RED, "Log: ERROR    ");
  else if (log_state.log_file)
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
  std::snprintf(log_state.log_fail_reason, sizeof log_state.log_fail_reason, "%s", reason);
  if (log_state.log_failing) return;
  log_state.log_failing = true;
  event_report(EVENT_LOG, EVENT_ERROR, "%s: %s: %s", log_path().c_str(), what, reason);
  draw_log_label();
}

void log_works(const char* what) {
  if (!log_state.log_failing) return;
  log_state.log_failing = false;
  log_state.failed_opening = false;
  log_state.log_fail_reason[0] = 0;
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

void log_header() {
  log_line("#\n");
  log_time_line("#  ");
  log_line("#\n");
  log_line("# tow\t\t\tpps(sec) \tosc(ppb)\tdac(v)  \ttemp(C)\t\tsats\n");
}

uint32_t line_ends(const char* data, std::size_t n) {
  uint32_t lines = 0;
  for (std::size_t i = 0; i < n; ++i) lines += data[i] == '\n';
  return lines;
}

// Writes the gathered lines to the file. When the file takes only part of
// them (a full disk), the lines not whole in it are lost and counted, and
// the start of a line left at the file's end is cut off, so that every line
// of the file stays whole and the next line starts on a line of its own.
void write_block() {
  if (!log_state.log_file || log_state.block_len == 0) return;
  int error = 0;
  const long done = write_whole(log_state.log_file, log_state.block, static_cast<long>(log_state.block_len), error);
  uint32_t lost = 0;
  if (done != static_cast<long>(log_state.block_len)) {
    lost = log_state.block_lines - line_ends(log_state.block, static_cast<std::size_t>(done));
    cut_partial_line(log_state.log_file);
  } else {
    log_state.unsynced_lines += log_state.block_lines;
  }
  const bool rows_lost = log_state.block_has_row && lost != 0;
  if (error == 0 && log_state.block_has_row) {
    log_state.have_written_row = true;
    log_state.written_row_tow = log_state.block_row_tow;
  }
  log_state.block_len = 0;
  log_state.block_lines = 0;
  log_state.block_has_row = false;
  if (error != 0) {
    counters.log_write_errors += lost;
    if (rows_lost) {
      // The missing rows are counted from the last row in the file.
      log_state.gap_causes |= GAP_LOG_ERROR;
      log_state.have_row = log_state.have_written_row;
      log_state.last_row_tow = log_state.written_row_tow;
    }
    log_fails("cannot write the log", std::strerror(error));
  } else {
    log_works("written again");
  }
}

void add_text(const char* text, std::size_t n) {
  if (log_state.block_len + n > sizeof log_state.block) write_block();
  if (n > sizeof log_state.block) {
    // Longer than a block: written on its own.
    int error = 0;
    if (write_whole(log_state.log_file, text, static_cast<long>(n), error) != static_cast<long>(n)) {
      ++counters.log_write_errors;
      cut_partial_line(log_state.log_file);
      log_fails("cannot write the log", std::strerror(error));
    }
    return;
  }
  std::memcpy(log_state.block + log_state.block_len, text, n);
  log_state.block_len += n;
  ++log_state.block_lines;
  // A live log has each line in the file at once: nothing waits for a
  // flush that a crash would skip.
  if (!log_state.log_in_blocks) write_block();
}

// A live log's lines are pushed onto the disk once per report, to survive
// a power cut; a batch run re-reads a recording and can make its log again.
void sync_lines() {
  if (!log_state.log_file || log_state.unsynced_lines == 0) return;
  const uint32_t lines = log_state.unsynced_lines;
  log_state.unsynced_lines = 0;
  if (options.batch || file_sync(log_state.log_file)) return;
  counters.log_write_errors += lines;
  log_state.gap_causes |= GAP_LOG_ERROR;
  log_fails("cannot write the log", std::strerror(errno));
}

// Opens the file by its name. False, with the reason said once, when it
// cannot be opened; it is tried again later.
bool open_file() {
  std::string why;
  bool locked = false;
  log_state.log_file = open_log(log_file_name, why, locked);
  log_state.held_elsewhere = !log_state.log_file && locked;
  log_state.retry_elapsed = 0;
  log_state.log_header_done = false;
  if (!log_state.log_file) {
    ++counters.log_write_errors;
    log_state.failed_opening = true;
    log_state.gap_causes |= GAP_LOG_ERROR;
    log_fails(locked ? "cannot open the log" : "cannot open the log, trying again every log interval", why.c_str());
    draw_log_label();
    return false;
  }
  log_state.ever_opened = true;
  if (log_state.failed_opening) log_works("opened");
  if (!log_state.run_marked) {
    // Readers skip it; it tells a run started again on the same log (after
    // a killed batch run, say) from the hours of the same run.
    log_state.run_marked = true;
    log_line("# new run: vdoc %s\n", version_text);
  }
  draw_log_label();
  return true;
}

void close_file() {
  if (log_state.log_file) {
    write_block();
    sync_lines();
    if (std::fclose(log_state.log_file) != 0) ++counters.log_write_errors;
  }
  log_state.unsynced_lines = 0;
  log_state.log_file = nullptr;
  log_state.block_len = 0;
  log_state.block_lines = 0;
  log_state.block_has_row = false;
  log_state.log_header_done = false;
}

// The log's name no longer names the file being written (moved away by
// hand or by logrotate, or deleted): the rows go on in a new file of that
// name.
void follow_name() {
  if (!log_state.log_file || same_open_file(log_state.log_file, log_file_name)) return;
  close_file();
  if (open_file()) event_line("%s: moved or deleted, opened anew", log_path().c_str());
}

// The "#!" line before a row when rows are missing since the last one.
void log_gap() {
  const RcvrStatus& r = rcvr_status;
  if (log_state.time_jumped && log_state.have_row) {
    log_line("#! time jumped from tow %lu: at tow %lu\n", static_cast<unsigned long>(log_state.last_row_tow),
             static_cast<unsigned long>(r.tow));
    log_state.gap_causes = 0;
    return;
  }
  const uint32_t passed =
      log_state.have_row ? (r.tow + SECONDS_PER_WEEK - log_state.last_row_tow) % SECONDS_PER_WEEK : 0;
  if (log_state.gap_causes == 0 && passed < 2u * options.log_interval) return;
  // Rows missing with nothing noticed: the receiver sent nothing.
  const uint8_t causes = log_state.gap_causes != 0 ? log_state.gap_causes : static_cast<uint8_t>(GAP_NO_DATA);
  static constexpr struct {
    uint8_t cause;
    const char* text;
  } cause_texts[] = {
      {GAP_NO_DATA, "no data from the receiver"},
      {GAP_IMPLAUSIBLE, "implausible timing reports"},
      {GAP_LOG_ERROR, "log error"},
      {GAP_OPERATOR, "log switched off by the operator"},
  };
  std::string text;
  for (const auto& c : cause_texts)
    if (causes & c.cause) text += (text.empty() ? "" : ", ") + std::string(c.text);
  if (log_state.have_row)
    log_line("#! no rows since tow %lu: %s: at tow %lu\n", static_cast<unsigned long>(log_state.last_row_tow),
             text.c_str(), static_cast<unsigned long>(r.tow));
  else
    log_line("#! no rows before this one: %s: at tow %lu\n", text.c_str(), static_cast<unsigned long>(r.tow));
  log_state.gap_causes = 0;
}

}  // namespace

void log_line(const char* format, ...) {
  if (!log_state.log_file) return;
  // Formatted here and written whole: the C library's stream formatting
  // costs more than the write. A line too long for the buffer is rare.
  char line[512];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int n = format_text(line, sizeof line, format, args);
  if (n < 0) {
    ++counters.log_write_errors;
  } else if (static_cast<std::size_t>(n) < sizeof line) {
    add_text(line, static_cast<std::size_t>(n));
  } else {
    std::string long_line(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(long_line.data(), long_line.size(), format, again);
    add_text(long_line.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  va_end(args);
}

void log_flush() {
  if (log_state.log_in_blocks && log_state.block_len < LOG_BLOCK_SIZE / 2) return;
  write_block();
  sync_lines();
}

void reset_log() {
  if (log_state.log_file) std::fclose(log_state.log_file);
  log_state.log_file = nullptr;
}

void log_open() {
  log_state.wanted = log_state.asked_in_run = true;
  if (log_state.log_file) return;
  // Only a regular file: a FIFO would hang the program, a device swallow
  // the rows.
  open_file();
  log_state.log_elapsed = options.log_interval + 1u;
}

void log_close() {
  log_state.wanted = false;
  if (log_state.log_file) log_state.gap_causes |= GAP_OPERATOR;
  close_file();
  // Logging stops here, so a failure no longer stands.
  log_state.log_failing = log_state.failed_opening = log_state.held_elsewhere = false;
  log_state.log_fail_reason[0] = 0;
  draw_log_label();
}

void log_reopen() {
  if (!log_state.log_file) return;
  write_block();
  sync_lines();
  follow_name();
  log_state.log_header_done = false;
  draw_log_label();
}

void log_retry_due() {
  if (!log_state.wanted || log_state.log_file || ++log_state.retry_elapsed < options.log_interval) return;
  if (open_file()) log_state.log_elapsed = options.log_interval + 1u;
}

void log_show_label() { draw_log_label(); }

bool log_wanted() { return log_state.wanted || log_state.log_file; }
bool log_held_elsewhere() { return log_state.held_elsewhere; }
bool log_incomplete() { return log_state.asked_in_run && (!log_state.ever_opened || counters.log_write_errors != 0); }

void log_time_taken() { log_state.time_fresh = true; }
void log_time_refused() { log_state.time_refused = true; }
void log_time_jumped() { log_state.time_jumped = true; }

void log_row_spoiled() {
  if (log_state.log_file) log_state.gap_causes |= GAP_NO_DATA;
}

void log_write_row() {
  RcvrStatus& r = rcvr_status;
  if (!log_state.log_file || r.tow == 0) return;  // no time yet: the row stays due
  if (!log_state.time_fresh) {
    // The time has not moved since the last row: a row now would repeat it.
    log_state.gap_causes |= log_state.time_refused ? GAP_IMPLAUSIBLE : GAP_NO_DATA;
    return;
  }
  if (!log_state.log_in_blocks) follow_name();  // once per row: a live log may be moved at any time
  if (log_state.log_hour != r.hours) log_reopen();  // every hour starts with a header
  log_state.log_hour = r.hours;
  if (!log_state.log_file) return;
  if (!log_state.log_header_done) {
    log_state.log_header_done = true;
    log_header();
  }
  log_gap();
  if (r.last_temperature != 0) {
    const float step = r.temperature - r.last_temperature;
    if (std::fabs(step) >= TEMPERATURE_STEP)
      log_line("#! temperature spike: %f at tow %lu\n", step, static_cast<unsigned long>(r.tow));
  }
  log_state.block_has_row = true;  // set first: a live log writes the row at once
  log_state.block_row_tow = r.tow;
  log_line("%02d:%02d:%02d  %6lu\t%g\t%f\t%f\t%f\t%d \n", r.hours, r.minutes, r.seconds,
           static_cast<unsigned long>(r.tow), static_cast<double>(r.pps_offset) / 1e9, r.osc_offset, r.dac_voltage,
           r.temperature, satellites.used_sat_count);
  if (log_state.log_in_blocks) {  // the row waits in the block, taken as written until the block fails
    log_state.have_row = true;
    log_state.last_row_tow = r.tow;
  } else {  // a live log has written it, or lost it, already
    log_state.have_row = log_state.have_written_row;
    log_state.last_row_tow = log_state.written_row_tow;
  }
  log_state.time_fresh = log_state.time_refused = log_state.time_jumped = false;
  log_state.log_elapsed = 0;
  log_flush();
}

void log_leap_second() {
  if (!log_state.log_file) return;
  log_line("#\n");
  log_time_line("#! Leapsecond: ");
  log_line("#\n");
  log_flush();
}

void log_utc_offset(int16_t new_offset) {
  if (!log_state.log_file) return;
  log_line("#\n");
  log_line("#! New UTC offset: %d seconds\n", new_offset);
  log_line("#\n");
  log_flush();
}

}  // namespace vdoc
