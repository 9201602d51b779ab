#include "platform/replay_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace vdoc {

namespace {

// 9600 baud with 8N1 framing: ten bit times per byte.
constexpr long LINE_BYTES_PER_SECOND = 960;
// Bytes handed out together, about 8 ms of the line: a USB adapter delivers
// in similar bursts, and it spares one wake-up per byte.
constexpr size_t BURST = 8;

std::chrono::steady_clock::duration line_time(size_t bytes) {
  return std::chrono::microseconds(static_cast<long long>(bytes) * 1000000 / LINE_BYTES_PER_SECOND);
}
}  // namespace

bool ReplayDevice::open(std::string& error) {
  if (file_) return true;
  file_ = std::fopen(path_.c_str(), "rb");
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  start_ = std::chrono::steady_clock::now();
  delivered_ = 0;
  return true;
}

size_t ReplayDevice::bytes_due() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
  const auto line_total = static_cast<size_t>(elapsed.count() * LINE_BYTES_PER_SECOND / 1000000);
  return line_total > delivered_ ? line_total - delivered_ : 0;
}

long ReplayDevice::read(uint8_t* buf, size_t len, int timeout_ms) {
  if (!file_) return SERIAL_END;
  size_t want = len;
  if (paced_) {
    // The schedule is kept from the start, so the rate does not drift with
    // the time spent between reads.
    if (bytes_due() < BURST) {
      const auto burst_time = start_ + line_time(delivered_ + BURST);
      const auto timeout = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
      std::this_thread::sleep_until(timeout_ms >= 0 && timeout < burst_time ? timeout : burst_time);
    }
    want = std::min(len, bytes_due());
    if (want == 0) return SERIAL_TIMEOUT;
  }
  // Unpaced, the read fills the buffer: one read per ring-full of bytes.
  const size_t got = std::fread(buf, 1, want, file_);
  if (got == 0) return SERIAL_END;
  delivered_ += got;
  return static_cast<long>(got);
}

void ReplayDevice::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace vdoc
