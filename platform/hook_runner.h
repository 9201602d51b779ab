// The alarm hook (/e=PROGRAM): the program is started for each event
// directly (posix_spawn, no shell: nothing from the receiver is ever part of
// a command line), with the event in its environment. Events of one kind
// run one at a time, in order; the program thread only queues them. A run
// that takes longer than the time limit is ended; failures are counted and
// shown on standard error, as is what the program prints.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "state/hook_runs.h"  // HookKind

namespace vdoc {

// Finds program (in PATH when it has no slash), checks that it can be run
// and starts the runners; false with the reason.
bool hook_start(const std::string& program, std::chrono::milliseconds time_limit, std::string& error);
// Queues one run of the program; env holds NAME=value entries added to the
// program's environment. Does nothing when no hook was started.
void hook_event(HookKind kind, std::vector<std::string> env);
// Lets queued and running hooks finish for up to grace, ends those still
// running then, and stops the runners.
void hook_stop(std::chrono::milliseconds grace);
// Runs that failed: did not start, ended with a status other than 0 or by a
// signal, were ended at the time limit, or were dropped from a full queue.
uint32_t hook_failures();

}  // namespace vdoc
