// The NTP shared-memory reference clock that chrony's and ntpd's SHM
// drivers read: System V segment 0x4e545030 + unit, written in mode 1.
#pragma once
#include <string>

#include "net/time_sample.h"
#include "state/time_feed_state.h"

namespace vdoc {


// Attaches the unit's segment, making it when no daemon has yet: units 0 and
// 1 readable by their owner alone (a daemon running as root), 2 and up by
// everybody, as the daemons make them. False with a one-line reason.
bool ntp_shm_open(NtpShm& s, int unit, std::string& error);

// Writes the sample for the daemon's next look.
void ntp_shm_write(NtpShm& s, const TimeSample& sample);

// Detaches; the segment stays for the daemon.
void ntp_shm_close(NtpShm& s);

}  // namespace vdoc
