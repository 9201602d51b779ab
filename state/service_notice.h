// What vdoc last told systemd, and when its watchdog is next due.
// Program thread only.
#pragma once
#include <chrono>
#include <string>

namespace vdoc {

struct ServiceNotice {
  std::string last_status;  // the STATUS= text last sent
  std::chrono::steady_clock::duration watchdog_every{};  // between pings; zero: no watchdog
  std::chrono::steady_clock::time_point watchdog_next;   // the next ping is due then
};
extern ServiceNotice service_notice;

}  // namespace vdoc
