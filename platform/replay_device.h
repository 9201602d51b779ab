// A capture file replayed as serial input. Unpaced in batch runs, where the
// program thread reads it itself as it uses the bytes up; otherwise paced
// like a 9600-baud line by the reader thread. A packet that the end of the file cuts off
// is never delivered: it would reach its decoder as a broken packet.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/serial_device.h"

namespace vdoc {

class ReplayDevice : public SerialDevice {
 public:
  ReplayDevice(std::string path, bool paced) : path_(std::move(path)), paced_(paced) {}
  ~ReplayDevice() override { close(); }
  bool open(std::string& error) override;
  long read(uint8_t* buf, size_t len, int timeout_ms) override;
  bool write(const uint8_t*, size_t) override { return true; }  // a recording hears nothing
  void close() override;
  bool is_live() const override { return false; }
  bool paced_by_consumer() const override { return !paced_; }
  std::string name() const override { return path_; }

 private:
  // Bytes a 9600-baud line would have delivered by now but were not handed out yet.
  size_t bytes_due() const;
  // Follows the framing of the bytes of held_ from first on.
  void scan_from(size_t first);
  // Follows the framing of byte b, the n-th of held_.
  void scan(uint8_t b, size_t n);

  std::string path_;
  bool paced_;
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_;  // when the line began to deliver
  size_t delivered_ = 0;                         // bytes handed out since start_
  // Bytes read from the file and not yet delivered; the first `ready_` of
  // them may go, the rest belong to a packet whose end has not been read.
  std::vector<uint8_t> held_;
  size_t ready_ = 0;
  enum : uint8_t { OUTSIDE, OUTSIDE_DLE, INSIDE, INSIDE_DLE } state_ = OUTSIDE;
};

}  // namespace vdoc
