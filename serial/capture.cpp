/*
 * Holds the one open capture in serial_state.capture_file, where null means no capture and makes
 * writing and closing do nothing. Paths that clash with an input or the log are refused before
 * open_capture can empty them.
 */
#include "serial/capture.h"

#include <cstdio>

#include "platform/file_open.h"
#include "state/adev_mode.h"
#include "state/options.h"
#include "state/serial_state.h"

namespace vdoc {

bool capture_open(std::string& error) {
  const std::string& path = options.capture_path;
  // An open capture counts as success, so a second call does not empty it.
  if (path.empty() || serial_state.capture_file) return true;
  // Writing over the capture being replayed would destroy the input, and
  // over the log would empty it and mix raw bytes into its lines.
  if (!options.device_path.empty() && same_file(path, options.device_path)) {
    error = path + ": cannot capture into the file that is being replayed";
    return false;
  }
  if (adev_mode.adev_from_file && same_file(path, adev_mode.adev_file_name)) {
    error = path + ": cannot capture into the file of readings that /x reads";
    return false;
  }
  if (same_file(path, log_file_name)) {
    error = path + ": cannot capture into the log file " + log_file_name;
    return false;
  }
  std::string why;
  serial_state.capture_file = open_capture(path.c_str(), why);
  if (!serial_state.capture_file) {
    error = path + ": cannot write the capture file: " + why;
    return false;
  }
  return true;
}

void capture_write(const uint8_t* data, size_t n) {
  std::FILE* file = serial_state.capture_file;
  if (!file) return;
  // A failure is counted and the stream's error flag cleared, so later blocks are still tried;
  // this block is not written again.
  if (std::fwrite(data, 1, n, file) != n || std::fflush(file) != 0) {
    counters.capture_write_errors.fetch_add(1);
    std::clearerr(file);
  }
}

void capture_close() {
  if (!serial_state.capture_file) return;
  // The stream is gone even when fclose fails, so the pointer is cleared either way.
  if (std::fclose(serial_state.capture_file) != 0) counters.capture_write_errors.fetch_add(1);
  serial_state.capture_file = nullptr;
}

}  // namespace vdoc
