// The alarm hook's program, its runs waiting per kind of event, and its
// count of failures. The program thread queues runs; one runner thread per
// kind takes them.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "state/fresh.h"
#include "state/fresh_condition.h"

namespace vdoc {

// Receiver state changes, alarms, no data and data again, the device lost
// and back, the log failing and working again.
enum HookKind { HOOK_STATE, HOOK_ALARM, HOOK_DATA, HOOK_DEVICE, HOOK_LOG, HOOK_KINDS };

// Processes a finished run left in its group, ended at the run's time
// limit or at vdoc's stop, whichever comes first.
struct HookLeftover {
  int group = 0;  // the process group, numbered by its leader
  std::chrono::steady_clock::time_point end_at;
  bool asked = false;  // SIGTERM sent; SIGKILL at end_at
};

struct HookRunner {
  std::thread thread;  // joined by hook_stop before a reset
  std::deque<std::vector<std::string>> queue;  // runs waiting: NAME=value entries for each one's environment
  std::vector<HookLeftover> leftovers;         // touched by its runner alone
};

struct HookRuns {
  std::string program;                // the hook's path, found when it was started
  std::chrono::milliseconds limit{};  // longest run
  std::vector<std::string> base_env;  // vdoc's environment when the hook was started
  HookRunner runners[HOOK_KINDS];
  FreshMutex mu;        // the queues, stopping and stop_by
  FreshCondition work;  // a run was queued, or the stop came
  FreshAtomic<bool> started;  // read by any thread that has an event
  bool stopping = false;
  std::chrono::steady_clock::time_point stop_by;  // after it, runs still going are ended
  FreshAtomic<uint32_t> failures;
};
extern HookRuns hook_runs;

}  // namespace vdoc
