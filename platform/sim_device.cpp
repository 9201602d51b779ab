#include "platform/sim_device.h"

#include <algorithm>
#include <cstring>

namespace vdoc {

bool SimDevice::open(std::string& error) {
  std::lock_guard<std::mutex> lock(mu_);
  if (opened_) return true;
  sim::Settings settings;
  if (!sim::apply_settings(settings, settings_text_, ':', error)) return false;
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const int64_t wall_us = std::chrono::duration_cast<std::chrono::microseconds>(wall).count();
  // The first report is for the next whole second of the receiver's clock.
  const sim::FirstSecond first = sim::first_second(settings, wall_us);
  sim::receiver_init(model_, settings, first.start);
  if (settings.speed > 0) {
    tick_interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / settings.speed));
  }
  // In real time the reports go out just after each whole second of the
  // receiver's clock; at any other pace they start at once.
  next_tick_ = Clock::now() + std::chrono::microseconds(settings.speed == 1.0 ? first.wait_us : 0);
  opened_ = true;
  return true;
}

long SimDevice::take(uint8_t* buf, size_t len) {
  const size_t n = std::min(len, model_.out.size() - sent_);
  std::memcpy(buf, model_.out.data() + sent_, n);
  sent_ += n;
  if (sent_ == model_.out.size()) {
    model_.out.clear();
    sent_ = 0;
  }
  return static_cast<long>(n);
}

long SimDevice::read(uint8_t* buf, size_t len, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  if (batch_) {
    // Simulated time: the next second as soon as the last one is taken.
    while (model_.out.empty() && model_.ticks < batch_seconds_) sim::receiver_tick(model_);
    return model_.out.empty() ? SERIAL_END : take(buf, len);
  }
  const auto deadline =
      timeout_ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (!model_.out.empty()) return take(buf, len);
    if (interrupted_) {
      interrupted_ = false;
      return SERIAL_TIMEOUT;
    }
    const auto now = Clock::now();
    if (tick_interval_ == Clock::duration::zero() || now >= next_tick_) {
      sim::receiver_tick(model_);
      // After a stall (a suspended machine) carry on from now rather than
      // rushing through the missed seconds.
      next_tick_ = now - next_tick_ > 5 * tick_interval_ ? now + tick_interval_ : next_tick_ + tick_interval_;
      continue;
    }
    if (now >= deadline) return SERIAL_TIMEOUT;
    answered_.wait_until(lock, std::min(deadline, next_tick_));
  }
}

void SimDevice::interrupt() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    interrupted_ = true;
  }
  answered_.notify_one();
}

bool SimDevice::write(const uint8_t* data, size_t n) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    sim::receiver_receive(model_, data, n);
  }
  answered_.notify_one();
  return true;
}

void SimDevice::inspect(const std::function<void(const sim::Receiver&)>& f) {
  std::lock_guard<std::mutex> lock(mu_);
  f(model_);
}

}  // namespace vdoc
