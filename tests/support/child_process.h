// The one way tests start other programs (vdoc, tbsim, tmux, Xvfb, the tools)
// or a forked copy of themselves: an argument vector without a shell, a
// working folder, an environment, standard input, and a deadline after which
// the child is killed. What comes back tells an exit from a signal and from
// the deadline, with everything the child printed.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vdoc::test {

struct RunOptions {
  std::string dir{};               // working folder, made when missing; empty: the test's own
  std::vector<std::string> env{};  // "NAME=value" sets, "NAME" alone removes; the rest is the test's
  std::string input{};             // standard input, then its end
  int terminal = -1;               // when set: standard input, output and error on this terminal (not collected)
  std::string error_file{};        // when set: standard error into this file, not into the output
  int timeout_ms = 110000;         // the deadline, from the start: the child is killed then (before CTest's 120 s)
  int uid = -1;                    // when set: run as this user, with its group
  long file_size_limit = -1;       // when set: no file the child writes grows beyond this many bytes
};

struct RunResult {
  int status = -1;         // exit status when it exited, else -1
  int signal = 0;          // the signal that ended it, 0 when it exited
  bool timed_out = false;  // the deadline struck and the child was killed
  std::string output;      // standard output and error as they came
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running (a failed test) is killed with its process group.
  ~ChildProcess();

  // Runs argv[0] (a path, or a name looked up in PATH) with the arguments.
  bool start(const std::vector<std::string>& argv, const RunOptions& how = {});
  // Runs body in a forked copy of the test program, which then exits with 0.
  bool start(const std::function<void()>& body, const RunOptions& how = {});

  // Waits, up to timeout_ms and the deadline, until the output holds text.
  bool wait_for_output(const std::string& text, int timeout_ms);
  // The next line of output not handed out yet (without its line end).
  bool read_line(std::string& line, int timeout_ms);
  // Waits up to timeout_ms for the child to end, without killing it; true
  // when it has ended.
  bool wait(int timeout_ms);
  // Waits for the end, killing the child at the deadline.
  RunResult finish();
  // Sends the signal to the child, then finishes.
  RunResult stop(int sig);

  void signal(int sig);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return result_.output; }

 private:
  bool launch(const std::vector<std::string>* argv, const std::function<void()>* body, const RunOptions& how);
  bool pump(int timeout_ms);  // reads what comes within timeout_ms; false when nothing more can
  bool reap();                // true when the child has ended (its status is then in result_)
  int ms_to(std::chrono::steady_clock::time_point end) const;

  pid_t pid_ = -1;
  int out_ = -1;  // read end of the output pipe
  size_t line_at_ = 0;
  std::chrono::steady_clock::time_point deadline_{};
  RunResult result_;
};

// Starts, then finishes, one run.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& how = {});
// One run of the built vdoc with the arguments, standard input empty.
RunResult run_vdoc(const std::vector<std::string>& args, const RunOptions& how = {});
// The built vdoc followed by the arguments, for ChildProcess::start.
std::vector<std::string> vdoc_command(const std::vector<std::string>& args);

// The folder of the built programs, and the programs in it.
std::string binary_dir();
std::string vdoc_binary();
std::string tbsim_binary();

// A folder of that name in the test's temporary folder, made empty.
std::string empty_test_folder(const std::string& name);

// The user id of "nobody", or -1 when the system has none.
int unprivileged_uid();

// The words of a line split at blanks (for commands written as one string).
std::vector<std::string> words(const std::string& line);

}  // namespace vdoc::test
