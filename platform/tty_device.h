// A receiver on a serial device (a built-in port, a USB serial adapter, a
// pseudo-terminal): opened exclusively, raw 9600 baud 8N1 without flow
// control, DTR and RTS asserted, stale input discarded; the original line
// settings are put back at close.
#pragma once
#include <termios.h>

#include <mutex>
#include <string>

#include "platform/serial_device.h"

namespace vdoc {

class TtyDevice : public SerialDevice {
 public:
  explicit TtyDevice(std::string path);
  ~TtyDevice() override;
  bool open(std::string& error) override;
  long read(uint8_t* buf, size_t len, int timeout_ms) override;
  bool write(const uint8_t* data, size_t n) override;
  void close() override;
  void interrupt() override;
  uint32_t lost_bytes() override;
  std::string name() const override { return path_; }

 private:
  uint32_t driver_lost();  // the driver's loss counters now (the last known when it cannot say)

  std::string path_;
  // The reader thread reads from fd_ and reopens it after a loss; the program
  // thread writes. The mutex keeps a write off a descriptor being replaced.
  std::mutex mu_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};  // interrupt() writes here to end a waiting read
  termios saved_{};
  bool counts_losses_ = false;  // the driver answers TIOCGICOUNT
  uint32_t driver_now_ = 0;     // the driver's counters when last read
  uint32_t lost_at_open_ = 0;   // the driver's counters when this open began
  uint32_t lost_before_ = 0;    // losses of earlier opens (counters restart on a new device)
};

}  // namespace vdoc
