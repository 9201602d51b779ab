/*
 * Runs a program as a child with its output on one pipe and collects that output under a time
 * limit. The constructor forks; finish reads until the writers have closed the pipe or the time is
 * up, then reaps the child and sets pid_ to -1, after which signal does nothing and another finish
 * returns a default result. The destructor calls finish when the test has not. The limit counts
 * from the call of finish, not from the start.
 */
#include "support/vdoc_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "support/run_binary.h"

namespace vdoc::test {

VdocProcess::VdocProcess(const std::vector<std::string>& args, const ProcessOptions& how)
    : timeout_s_(how.timeout_s) {
  if (!how.dir.empty()) std::filesystem::create_directories(how.dir);
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe there.
  const std::string binary = how.binary.empty() ? vdoc_binary() : how.binary;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  gid_t gid = 0;
  if (how.uid != -1) {
    const passwd* pw = getpwuid(static_cast<uid_t>(how.uid));
    // A user id without a passwd entry serves as its own group id.
    gid = pw ? pw->pw_gid : static_cast<gid_t>(how.uid);
  }

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // Both outputs share one pipe, so their text arrives in the order it was written. Status 126
    // means the set-up failed, 127 that execv did.
    if (in < 0 || dup2(in, 0) < 0 || dup2(pipe_fds[1], 1) < 0 || dup2(pipe_fds[1], 2) < 0) _exit(126);
    if (!how.dir.empty() && chdir(how.dir.c_str()) != 0) _exit(126);
    // setuid comes last: the other two calls need the rights it gives up.
    if (how.uid != -1 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(static_cast<uid_t>(how.uid)) != 0))
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent holds a write end, read can never report the end of the output.
  close(pipe_fds[1]);
  out_ = pipe_fds[0];
  if (pid_ < 0) {
    close(out_);
    out_ = -1;
  }
}

VdocProcess::~VdocProcess() {
  if (pid_ > 0) finish();
}

void VdocProcess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

ProcessResult VdocProcess::finish() {
  ProcessResult r;
  if (pid_ <= 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s_);
  char buf[4096];
  while (out_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The output so far is kept, and the waitpid below collects the killed child.
    if (left.count() <= 0) {
      r.timed_out = true;
      kill(pid_, SIGKILL);
      break;
    }
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) break;  // every writer has closed: the run has ended
    r.output.append(buf, static_cast<size_t>(n));
  }
  if (out_ >= 0) close(out_);
  out_ = -1;
  int status = 0;
  // If an interrupted wait were not repeated, status would still be 0 and read as a normal exit.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

ProcessResult run_bounded(const std::vector<std::string>& args, const ProcessOptions& how) {
  VdocProcess p(args, how);
  return p.finish();
}

// -1 in ProcessOptions::uid means no change of user, so a caller must check for it before passing
// the result on.
int unprivileged_uid() {
  const passwd* pw = getpwnam("nobody");
  return pw ? static_cast<int>(pw->pw_uid) : -1;
}

}  // namespace vdoc::test
