// Serial bytes held in memory: delivered in chunks as fast as they are
// taken; then the input ends, or (ends = false) the line stays silent.
// Everything written is kept for inspection.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial_device.h"

namespace vdoc {

class MemoryDevice : public SerialDevice {
 public:
  explicit MemoryDevice(std::vector<uint8_t> input, bool ends = true, size_t chunk = 512)
      : input_(std::move(input)), ends_(ends), chunk_(chunk) {}
  bool open(std::string&) override { return true; }
  long read(uint8_t* buf, size_t len, int timeout_ms) override;
  bool write(const uint8_t* data, size_t n) override;
  void close() override {}
  void interrupt() override;
  bool is_live() const override { return false; }
  std::string name() const override { return "memory"; }

  std::vector<uint8_t> written() const;

 private:
  std::vector<uint8_t> input_;
  size_t pos_ = 0;
  bool ends_;
  size_t chunk_;
  mutable std::mutex mu_;
  std::condition_variable woken_;
  bool interrupted_ = false;
  std::vector<uint8_t> output_;
};

}  // namespace vdoc
