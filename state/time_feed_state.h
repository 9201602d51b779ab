// The time feed's targets (/k) and what it remembers between reports.
// Program thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vdoc {

// Where /k sends the samples: "sock:PATH" (chrony's SOCK refclock) or
// "shm:UNIT" (the NTP shared-memory driver of chrony and ntpd), each
// optionally followed by ":delay=MS", the serial delay in milliseconds.
struct TimeFeedTarget {
  enum Kind { SOCK, SHM } kind = SOCK;
  std::string path;       // SOCK: the socket chronyd made
  int unit = 0;           // SHM: the segment's unit, 0 to 255
  int64_t delay_ns = 0;   // the serial delay
};

// A datagram socket towards chronyd's SOCK refclock.
struct ChronySock {
  int fd = -1;
  std::string path;
};

// An attached NTP shared-memory segment.
struct NtpShm {
  void* segment = nullptr;
  int unit = -1;
};

struct TimeFeed {
  TimeFeedTarget target;
  ChronySock sock;
  NtpShm shm;
  bool failing = false;  // the last send failed; said once until it works again
};

struct TimeFeedState {
  std::vector<TimeFeed> feeds;  // open while the run goes on; closed by time_feed_stop
  uint32_t last_tow = UINT32_MAX;  // s of week of the last report sampled
  uint16_t last_week = 0;
  uint64_t samples = 0;   // samples sent
  uint64_t failures = 0;  // sends a daemon did not take
};
extern TimeFeedState time_feed;

}  // namespace vdoc
