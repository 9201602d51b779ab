// Programs started by end-to-end tests: standard output through a pipe,
// standard error into a file, stopped by a signal.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

struct Child {
  int pid = -1;
  int out = -1;        // read end of the child's standard output
  std::string pending; // read but not yet handed out
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();            // a child still running (a failed test) is killed
};

// Starts argv in the folder dir (when not empty) with standard input from
// /dev/null and standard error to err_path (when not empty, else discarded).
bool spawn(Child& c, const std::vector<std::string>& argv, const std::string& err_path = "",
           const std::string& dir = "");

// One line of standard output within timeout_ms (without its line end).
bool read_line(Child& c, std::string& line, int timeout_ms);

// Everything the child writes to standard output until it exits or
// timeout_ms passes.
std::string read_rest(Child& c, int timeout_ms);

constexpr int STILL_RUNNING = -2;

// Waits up to timeout_ms for the child to exit: its exit status, or -1 when
// it did not exit normally. A child still running then is killed (-1), or
// with keep_running left alone (STILL_RUNNING).
int wait_exit(Child& c, int timeout_ms, bool keep_running = false);

// Sends the signal, then waits as wait_exit does.
int stop_child(Child& c, int signal, int timeout_ms);

std::string tbsim_binary();

// The whole of a text file ("" when it cannot be read).
std::string read_text(const std::string& path);

}  // namespace vdoc::test
