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
  start_ = std::chrono::steady_clock::now();
  delivered_ = 0;
  return true;
}

size_t ReplayDevice::bytes_due() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
  const auto line_total = static_cast<size_t>(elapsed.count() * LINE_BYTES_PER_SECOND / 1000000);
  return line_total > delivered_ ? line_total - delivered_ : 0;
}

void ReplayDevice::scan_from(size_t first) {
  const uint8_t* data = held_.data();
  const size_t end = held_.size();
  for (size_t at = first; at < end; ++at) {
    if (state_ == INSIDE) {
      // Inside a packet only a DLE changes the state: the bytes up to it
      // are passed over at once, the length bound applied as byte by byte.
      const void* dle = std::memchr(data + at, DLE, end - at);
      const size_t stop = dle ? static_cast<size_t>(static_cast<const uint8_t*>(dle) - data) : end;
      while (stop - ready_ > LONGEST_PACKET) ready_ += LONGEST_PACKET + 1;
      at = stop;
      if (at == end) break;
    }
    scan(data[at], at + 1);
  }
}

void ReplayDevice::scan(uint8_t b, size_t n) {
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
  while (ready_ < (paced_ ? 1 : want)) {
    uint8_t chunk[4096];
    const size_t got = std::fread(chunk, 1, sizeof chunk, file_);
    if (got == 0) {
      if (ready_ > 0) break;
      held_.clear();  // what is left is a packet the end of the file cut off
      return SERIAL_END;
    }
    const size_t first = held_.size();
    held_.insert(held_.end(), chunk, chunk + got);
    scan_from(first);
  }
  const size_t n = std::min(want, ready_);
  std::memcpy(buf, held_.data(), n);
  held_.erase(held_.begin(), held_.begin() + static_cast<long>(n));
  ready_ -= n;
  delivered_ += n;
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
