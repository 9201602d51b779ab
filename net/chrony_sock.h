// chrony's SOCK refclock: one datagram per sample to the Unix socket that
// chronyd made for `refclock SOCK PATH`.
#pragma once
#include <string>

#include "net/time_sample.h"
#include "state/time_feed_state.h"

namespace vdoc {


// A datagram socket for sending to path (chronyd need not run yet). False
// with a one-line reason.
bool chrony_sock_open(ChronySock& s, const std::string& path, std::string& error);

// Sends the sample; never blocks. False with the reason when chronyd did
// not take it (not running, its socket gone, its queue full).
bool chrony_sock_send(const ChronySock& s, const TimeSample& sample, std::string& error);

void chrony_sock_close(ChronySock& s);

}  // namespace vdoc
