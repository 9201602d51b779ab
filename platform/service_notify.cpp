#include "platform/service_notify.h"

#include <systemd/sd-daemon.h>

#include <chrono>
#include <cstdint>

namespace vdoc {

namespace {

using Clock = std::chrono::steady_clock;

std::string last_status;
Clock::duration watchdog_every{};  // zero: no watchdog
Clock::time_point watchdog_next;

}  // namespace

void service_ready() {
  uint64_t usec = 0;
  if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
    // Twice per interval, so that a late wake-up is not taken for a hang.
    watchdog_every = std::chrono::microseconds(usec / 2);
    watchdog_next = Clock::now();
  }
  sd_notify(0, "READY=1");
  service_watchdog();
}

void service_status(const std::string& text) {
  if (text == last_status) return;
  last_status = text;
  sd_notify(0, ("STATUS=" + text).c_str());
}

int service_watchdog() {
  if (watchdog_every == Clock::duration::zero()) return -1;
  const Clock::time_point now = Clock::now();
  if (now >= watchdog_next) {
    sd_notify(0, "WATCHDOG=1");
    watchdog_next = now + watchdog_every;
  }
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(watchdog_next - now).count());
}

void service_stopping() { sd_notify(0, "STOPPING=1"); }

void reset_service_notify() {
  last_status.clear();
  watchdog_every = Clock::duration::zero();
  watchdog_next = Clock::time_point{};
}

}  // namespace vdoc
