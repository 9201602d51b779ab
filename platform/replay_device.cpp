#include "platform/replay_device.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vdoc {

bool ReplayDevice::open(std::string& error) {
  if (file_) return true;
  file_ = std::fopen(path_.c_str(), "rb");
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

long ReplayDevice::read(uint8_t* buf, size_t len, int) {
  if (!file_) return SERIAL_END;
  // At 9600 baud 8N1 a byte takes about 1.04 ms: hand out 48 bytes every 50 ms.
  const size_t want = paced_ ? (len < 48 ? len : 48) : len;
  if (paced_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const size_t n = std::fread(buf, 1, want, file_);
  return n == 0 ? SERIAL_END : static_cast<long>(n);
}

void ReplayDevice::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace vdoc
