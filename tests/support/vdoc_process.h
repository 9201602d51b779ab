// The real vdoc binary as a child process with a watchdog: every run ends
// within its time limit, and a crash shows as the signal that ended it.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

struct ProcessResult {
  int status = -1;         // exit status when it exited, else -1
  int signal = 0;          // the signal that ended it, 0 when it exited
  bool timed_out = false;  // the watchdog had to kill it
  std::string output;      // standard output and standard error together
};

struct ProcessOptions {
  std::string dir;         // working folder (created when missing); empty: the test's own
  int timeout_s = 30;      // the watchdog kills the run after this long
  int uid = -1;            // run as this user (and group) when not -1
  std::string binary{};    // the program to run; empty: the built vdoc
};

class VdocProcess {
 public:
  // Starts vdoc with the arguments, standard input from /dev/null.
  VdocProcess(const std::vector<std::string>& args, const ProcessOptions& how = {});
  ~VdocProcess();
  VdocProcess(const VdocProcess&) = delete;
  VdocProcess& operator=(const VdocProcess&) = delete;

  // Sends a signal to this run (by its process id).
  void signal(int sig);
  // Collects the output until the run ends or the watchdog ends it.
  ProcessResult finish();

 private:
  int pid_ = -1;
  int out_ = -1;  // read end of the output pipe
  int timeout_s_;
};

// Starts, then finishes, one bounded run.
ProcessResult run_bounded(const std::vector<std::string>& args, const ProcessOptions& how = {});

// The user id of "nobody", or -1 when the system has none.
int unprivileged_uid();

}  // namespace vdoc::test
