#include "platform/replay_device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vdoc {

namespace {

constexpr uint8_t DLE = 0x10, ETX = 0x03;
// Longer than any packet: a "packet" without an end this long is line
// noise and goes through as it is.
constexpr size_t LONGEST_PACKET = 2048;

}  // namespace

bool ReplayDevice::open(std::string& error) {
  if (file_) return true;
  file_ = std::fopen(path_.c_str(), "rb");
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// Follows the framing of the byte just added to held_.
void ReplayDevice::scan(uint8_t b) {
  const size_t n = held_.size();
  switch (state_) {
    case OUTSIDE:
      if (b == DLE) state_ = OUTSIDE_DLE;  // perhaps a packet start: hold it
      else ready_ = n;
      break;
    case OUTSIDE_DLE:
      if (b == DLE || b == ETX) {
        state_ = OUTSIDE;
        ready_ = n;
      } else {
        state_ = INSIDE;
      }
      break;
    case INSIDE:
      if (b == DLE) state_ = INSIDE_DLE;
      break;
    case INSIDE_DLE:
      if (b == ETX) {
        state_ = OUTSIDE;
        ready_ = n;
      } else if (b == DLE) {
        state_ = INSIDE;
      } else {
        // A new start: the packet before it is broken but complete.
        state_ = INSIDE;
        ready_ = n - 2;
      }
      break;
  }
  if (n - ready_ > LONGEST_PACKET) ready_ = n;
}

long ReplayDevice::read(uint8_t* buf, size_t len, int) {
  if (!file_) return SERIAL_END;
  // At 9600 baud 8N1 a byte takes about 1.04 ms: 48 bytes every 50 ms.
  const size_t want = paced_ ? (len < 48 ? len : 48) : len;
  if (paced_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  while (ready_ == 0) {
    uint8_t chunk[512];
    const size_t got = std::fread(chunk, 1, std::min(want, sizeof chunk), file_);
    if (got == 0) {
      held_.clear();  // what is left is a packet the end of the file cut off
      return SERIAL_END;
    }
    for (size_t i = 0; i < got; ++i) {
      held_.push_back(chunk[i]);
      scan(chunk[i]);
    }
    if (paced_) break;
  }
  const size_t n = std::min({want, len, ready_});
  if (n == 0) return SERIAL_TIMEOUT;
  std::memcpy(buf, held_.data(), n);
  held_.erase(held_.begin(), held_.begin() + static_cast<long>(n));
  ready_ -= n;
  return static_cast<long>(n);
}

void ReplayDevice::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  held_.clear();
  ready_ = 0;
  state_ = OUTSIDE;
}

}  // namespace vdoc
