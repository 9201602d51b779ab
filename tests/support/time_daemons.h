// A real chronyd for the time-feed tests, run the way an operator would try
// a new reference clock: its own configuration, command socket and files in
// the test's folder, no NTP port, the system clock left alone (-x); and the
// private System V IPC namespace that keeps a test's shared-memory clocks
// away from the machine's own time daemons.
#pragma once
#include <string>

#include "support/child_process.h"

namespace vdoc::test {

// Moves this thread, and what it starts from now on, into an IPC namespace
// of its own. False (the test then skips) where that is not allowed.
bool private_ipc_namespace();

// What chronyc -c tracking says: the reference in use and how far the
// system clock is behind it.
struct ChronyTracking {
  std::string refid;        // the source's reference id, "" while unsynchronised
  double system_slow_s = 0; // s the system clock is slow of the reference (negative: fast)
};

class Chronyd {
 public:
  // Starts chronyd in dir with `refclock` as its only source ("SOCK PATH ...",
  // "SHM 0 ..."). False with the reason in error (no chronyd, not root, ...).
  bool start(const std::string& dir, const std::string& refclock, std::string& error);
  // Waits up to timeout_ms until chronyd has selected refid and synchronised
  // to it; fills what it tracks.
  bool wait_synchronised(const std::string& refid, int timeout_ms, ChronyTracking& out);
  RunResult stop();
  const std::string& log() const { return process_.output(); }

 private:
  std::string command_socket_;
  ChildProcess process_;
};

}  // namespace vdoc::test
