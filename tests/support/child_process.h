// A program run in the background for end-to-end tests: its output is
// collected while the test acts on it (window, terminal, signals).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace vdoc::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the program if it still runs.
  ~ChildProcess();

  // Starts argv[0] (a path) with standard input from /dev/null and standard
  // output and error into one pipe; unset names environment variables the
  // program must not see.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& unset = {});
  // Reads output until it contains text or timeout_ms passes.
  bool wait_for_output(const std::string& text, int timeout_ms);
  // Waits for the program to end; returns its exit status, or -1 when it
  // did not exit normally within timeout_ms.
  int wait_exit(int timeout_ms);
  void signal(int sig);
  const std::string& output() const { return output_; }

 private:
  void read_some(int timeout_ms);
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

// The folder of the built programs (vdoc, tools/xwin, ...).
std::string binary_dir();

// Runs a command line through the shell; returns its standard output, and
// its exit status in status.
std::string run_command(const std::string& command, int* status = nullptr);

}  // namespace vdoc::test
