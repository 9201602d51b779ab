/*
 * Plays a fixed byte buffer as serial input and collects what is written. The mutex covers the
 * output and the interrupt flag but not pos_, so reads must come from one thread.
 */
#include "platform/memory_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace vdoc {

long MemoryDevice::read(uint8_t* buf, size_t len, int timeout_ms) {
  if (pos_ >= input_.size()) {
    if (ends_) return SERIAL_END;
    // A silent line: wait for the time-out, or for interrupt().
    std::unique_lock<std::mutex> lock(mu_);
    // The flag remembers an interrupt() made before the wait began.
    const auto until = [&] { return interrupted_; };
    if (timeout_ms < 0)
      woken_.wait(lock, until);
    else
      woken_.wait_for(lock, std::chrono::milliseconds(timeout_ms), until);
    interrupted_ = false;
    return SERIAL_TIMEOUT;
  }
  // With 1000 bytes, chunk 512 and a large buf, reads return 512, then 488.
  const size_t n = std::min({len, chunk_, input_.size() - pos_});
  std::memcpy(buf, input_.data() + pos_, n);
  pos_ += n;
  return static_cast<long>(n);
}

void MemoryDevice::interrupt() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    interrupted_ = true;
  }
  woken_.notify_all();
}

bool MemoryDevice::write(const uint8_t* data, size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  output_.insert(output_.end(), data, data + n);
  return true;
}

std::vector<uint8_t> MemoryDevice::written() const {
  std::lock_guard<std::mutex> lock(mu_);
  return output_;
}

}  // namespace vdoc
