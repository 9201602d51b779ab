// A capture file replayed as serial input. Unpaced in batch runs, where the
// program thread reads it itself as it uses the bytes up; otherwise paced
// like a 9600-baud line by the reader thread. The bytes go as the file holds
// them: a packet the end of the file cuts off is never completed by the
// program's framer, so it never reaches a decoder.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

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

  std::string path_;
  bool paced_;
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_;  // when the line began to deliver
  size_t delivered_ = 0;                         // bytes handed out since start_
};

}  // namespace vdoc
