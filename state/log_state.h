// The log file's state: the open file, what its rows and "#!" lines have
// said so far, why rows are missing, and the lines gathered for the next
// write. Owned by log/; others read log_file (open or not) and the failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vdoc {

constexpr int LOG_FAIL_REASON_SIZE = 128;
// Lines are gathered in a block and written to the file whole: each at once
// in a live run, a block at a time in a batch run.
constexpr std::size_t LOG_BLOCK_SIZE = 32 * 1024;

struct LogState {
  std::FILE* log_file = nullptr;  // null while the log is not open
  uint32_t log_elapsed = 0;       // supplemental reports since the last data row; wider than
                                  // the interval, so that interval + 1 does not wrap
  bool log_in_blocks = false;     // lines go to the file in large blocks (batch runs)

  // True while the log cannot be written (a refused or failed open, a
  // failed write), with the reason; the label reads "Log: ERROR" meanwhile.
  bool log_failing = false;
  char log_fail_reason[LOG_FAIL_REASON_SIZE] = "";

  bool wanted = false;           // logging asked for (/l, key l) and not switched off since
  bool asked_in_run = false;     // logging was asked for at some time in this run
  bool ever_opened = false;      // the file was opened at some time in this run
  bool held_elsewhere = false;   // the last open found the log locked by another program
  bool failed_opening = false;   // log_failing comes from a refused or failed open
  uint32_t retry_elapsed = 0;    // accepted supplemental reports since the last failed open
  bool run_marked = false;       // the line that opens this run's part of the log is written
  bool log_header_done = false;  // the header block follows the last open
  uint8_t log_hour = 99;         // hour of the last data row; 99 before the first

  bool time_fresh = false;         // a primary timing report was taken since the last row
  bool time_refused = false;       // one was refused as implausible since the last row
  bool time_jumped = false;        // a time taken since the last row did not follow the one before
  uint8_t gap_causes = 0;          // GapCause bits: why rows are missing since the last row
  bool have_row = false;           // a row of this run was handed to the file
  uint32_t last_row_tow = 0;       // its time of week, s
  bool have_written_row = false;   // a row of this run is in the file
  uint32_t written_row_tow = 0;    // the last one's time of week, s
  uint32_t block_row_tow = 0;      // the last row among the gathered lines, s

  char block[LOG_BLOCK_SIZE] = {};  // the gathered lines, not yet written
  std::size_t block_len = 0;        // bytes in block
  uint32_t block_lines = 0;         // lines in block
  bool block_has_row = false;       // a data row is among them
  uint32_t unsynced_lines = 0;      // lines in the file, not yet pushed onto the disk
};

extern LogState log_state;

}  // namespace vdoc
