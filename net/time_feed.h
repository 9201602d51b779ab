// Feeds the receiver's time to the computer's time daemon: one sample per
// accepted primary timing report to each /k target, chrony's SOCK refclock
// or the NTP shared-memory segment. Program thread only; sending never
// waits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/rcvr_status.h"

namespace vdoc {

// Opens every target ("sock:PATH[:delay=MS]", "shm:UNIT[:delay=MS]"). False
// with a one-line reason, with nothing left open.
bool time_feed_start(const std::vector<std::string>& targets, std::string& error);

// After each primary timing report: sends the sample of the report just
// accepted, read at receive_ns (system time of its first byte, ns since
// 1970). A report dropped by its decoder leaves the time as it was and
// sends nothing.
void time_feed_report(const RcvrStatus& r, int64_t receive_ns);

// Samples sent, and sends a daemon did not take.
uint64_t time_feed_samples();
uint64_t time_feed_failures();

void time_feed_stop();

}  // namespace vdoc
