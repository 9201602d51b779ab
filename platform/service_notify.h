// Telling systemd how the service is doing (Type=notify): each message is
// one datagram to the socket systemd names in NOTIFY_SOCKET. Each call does
// nothing when vdoc was not started by systemd (no NOTIFY_SOCKET in the
// environment). Program thread only.
#pragma once
#include <string>

namespace vdoc {

// READY=1: the serial device is open and the program is listening. Also
// reads the watchdog interval (WatchdogSec=, as WATCHDOG_USEC; for this
// process only when WATCHDOG_PID, if set, is its own).
void service_ready();
// STATUS=text, sent only when it differs from the last one.
void service_status(const std::string& text);
// WATCHDOG=1 when a watchdog is set and half its interval has passed since
// the last one; returns the milliseconds until the next is due (-1: no watchdog).
int service_watchdog();
// STOPPING=1: the shutdown has begun.
void service_stopping();

}  // namespace vdoc
