// The built-in simulated receiver as a serial device (/y=sim, or
// /y=sim:NAME=VALUE:... with the simulator's settings). Live, it sends its
// reports on the host clock; in a batch run it runs on simulated time for
// the given number of seconds, as fast as the program takes the bytes, and
// then ends.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "platform/serial_device.h"
#include "sim/receiver.h"

namespace vdoc {

class SimDevice : public SerialDevice {
 public:
  SimDevice(std::string settings, bool batch, uint32_t batch_seconds)
      : settings_text_(std::move(settings)), batch_(batch), batch_seconds_(batch_seconds) {}
  bool open(std::string& error) override;
  long read(uint8_t* buf, size_t len, int timeout_ms) override;
  bool write(const uint8_t* data, size_t n) override;
  void close() override {}
  void interrupt() override;
  bool is_live() const override { return !batch_; }
  bool paced_by_consumer() const override { return batch_; }
  std::string name() const override { return "sim"; }

  // Runs f on the model, with the device's lock held (tests look inside).
  void inspect(const std::function<void(const sim::Receiver&)>& f);

 private:
  using Clock = std::chrono::steady_clock;
  long take(uint8_t* buf, size_t len);

  std::string settings_text_;
  bool batch_;
  uint32_t batch_seconds_;
  bool opened_ = false;
  std::mutex mu_;
  std::condition_variable answered_;
  bool interrupted_ = false;
  sim::Receiver model_;
  size_t sent_ = 0;  // bytes of model_.out already handed out
  Clock::time_point next_tick_;
  Clock::duration tick_interval_{};
};

}  // namespace vdoc
