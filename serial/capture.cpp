#include "serial/capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "state/options.h"

namespace vdoc {

namespace {
std::FILE* capture_file = nullptr;
}

bool capture_open(std::string& error) {
  const std::string& path = options.capture_path;
  if (path.empty() || capture_file) return true;
  // Writing over the capture being replayed would destroy the input.
  std::error_code ec;
  if (!options.device_path.empty() && std::filesystem::equivalent(path, options.device_path, ec)) {
    error = path + ": cannot capture into the file that is being replayed";
    return false;
  }
  capture_file = std::fopen(path.c_str(), "wb");
  if (!capture_file) {
    error = path + ": cannot write the capture file: " + std::strerror(errno);
    return false;
  }
  return true;
}

void capture_write(const uint8_t* data, size_t n) {
  if (!capture_file) return;
  if (std::fwrite(data, 1, n, capture_file) != n || std::fflush(capture_file) != 0) {
    capture_write_errors.fetch_add(1);
    std::clearerr(capture_file);
  }
}

void capture_close() {
  if (!capture_file) return;
  if (std::fclose(capture_file) != 0) capture_write_errors.fetch_add(1);
  capture_file = nullptr;
}

}  // namespace vdoc
