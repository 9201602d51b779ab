// Capturing what the program sends without running the main loop: a memory
// device attached as the serial port that also remembers each write.
#pragma once
#include <mutex>
#include <vector>

#include "platform/memory_device.h"
#include "support/tsip_bytes.h"

namespace vdoc::test {

class WriteRecordingDevice : public MemoryDevice {
 public:
  WriteRecordingDevice() : MemoryDevice({}, true) {}
  bool write(const uint8_t* data, size_t n) override {
    {
      std::lock_guard<std::mutex> lock(writes_mu_);
      writes_.emplace_back(data, data + n);
    }
    return MemoryDevice::write(data, n);
  }
  std::vector<Bytes> writes() const {
    std::lock_guard<std::mutex> lock(writes_mu_);
    return writes_;
  }

 private:
  mutable std::mutex writes_mu_;
  std::vector<Bytes> writes_;
};

// Attaches a fresh recording device as the port (not opened: nothing is
// read) and sets the host byte order. Returns the device.
WriteRecordingDevice* capture_commands();

}  // namespace vdoc::test
