/*
 * Children are started with fork, as another program or as a copy of this process running a
 * function, and their output is collected through a pipe. Both start calls lead to launch, which
 * prepares arguments, environment and descriptors in the parent, then sets up the child between
 * fork and exec. The waiting methods are loops over pump, which moves pipe data into result_, and
 * reap, which collects the exit. They share pid_, out_ and deadline_; pid_ above 0 means a child
 * not yet reaped. Nothing reads in the background, so output grows only while one of these methods
 * runs.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace vdoc::test {

namespace {

using Clock = std::chrono::steady_clock;

// An entry without '=' is returned whole, because find gives npos: "PATH=/bin" and "PATH" both
// yield "PATH".
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's environment with the changes of how.env.
std::vector<std::string> environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool changed = std::any_of(changes.begin(), changes.end(),
                                     [&](const std::string& c) { return name_of(c) == name_of(entry); });
    if (!changed) env.push_back(entry);
  }
  // Inherited entries named in changes are already dropped, so a bare "NAME" stays removed, while
  // "NAME=" sets an empty value.
  for (const std::string& c : changes)
    if (c.find('=') != std::string::npos) env.push_back(c);
  return env;
}

// The pointers borrow the strings' storage, so the vector passed in must outlive the result and
// stay unchanged. The closing null is the end mark exec expects.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

// Standard input holding the bytes: a memory file, so a child that reads
// nothing never blocks a writer.
int input_holding(const std::string& bytes) {
  if (bytes.empty()) return open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int fd = memfd_create("stdin", MFD_CLOEXEC);
  if (fd < 0) return -1;
  // Writing leaves the offset at the end, and the child's descriptor shares that offset; without
  // the seek back to 0 it would read end of file at once.
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// In the child, before it becomes its program: a session and so a process
// group of its own (the deadline kills it whole; no controlling terminal,
// whether or not the suite runs in one), no signal blocked or ignored.
void reset_signals() {
  if (setsid() < 0) setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // Exec resets caught signals but keeps ignored ones ignored, and a forked copy keeps both.
  // SIGKILL and SIGSTOP are skipped because their action cannot be changed.
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // The negative pid addresses the whole process group. The second kill covers a child that has
    // not yet reached setsid and so has no group of its own.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const RunOptions& how) {
  return !argv.empty() && launch(&argv, nullptr, how);
}

bool ChildProcess::start(const std::function<void()>& body, const RunOptions& how) {
  return launch(nullptr, &body, how);
}

bool ChildProcess::launch(const std::vector<std::string>* argv, const std::function<void()>* body,
                          const RunOptions& how) {
  // One child at a time: reap sets pid_ back to -1, and until then a second start is refused.
  if (pid_ > 0) return false;
  result_ = RunResult{};
  line_at_ = 0;
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe there (and the body of a forked copy).
  if (!how.dir.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(how.dir, ignored);
  }
  const std::vector<std::string> env = environment(how.env);
  std::vector<char*> envp = pointers(env);
  std::vector<char*> args = argv ? pointers(*argv) : std::vector<char*>{};
  gid_t gid = 0;
  if (how.uid != -1) {
    const passwd* pw = getpwuid(static_cast<uid_t>(how.uid));
    gid = pw ? pw->pw_gid : static_cast<gid_t>(how.uid);
  }
  const int in = how.terminal >= 0 ? -1 : input_holding(how.input);
  const int err = how.error_file.empty()
                      ? -1
                      : open(how.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int pipe_fds[2] = {-1, -1};
  const bool ready = (how.terminal >= 0 || in >= 0) && (how.error_file.empty() || err >= 0) &&
                     (how.terminal >= 0 || pipe2(pipe_fds, O_CLOEXEC) == 0);
  // What the test program's stdio holds back would be written again by a
  // forked copy when it flushes at its end, into the child's output.
  std::fflush(nullptr);
  // A failed preparation gives -1 just as a failed fork does, so both share the cleanup below.
  const pid_t pid = ready ? fork() : -1;
  if (pid == 0) {
    reset_signals();
    const int out = how.terminal >= 0 ? how.terminal : pipe_fds[1];
    // The copies made by dup2 lose the close-on-exec flag, so 0, 1 and 2 survive the exec while
    // the original descriptors close.
    if (dup2(how.terminal >= 0 ? how.terminal : in, 0) < 0 || dup2(out, 1) < 0 || dup2(err >= 0 ? err : out, 2) < 0)
      _exit(126);
    if (!how.dir.empty() && chdir(how.dir.c_str()) != 0) _exit(126);
    // Groups go first and the user id last: once setuid has given up root, the other two calls
    // would be refused.
    if (how.uid != -1 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(static_cast<uid_t>(how.uid)) != 0))
      _exit(126);
    const rlimit size{static_cast<rlim_t>(how.file_size_limit), static_cast<rlim_t>(how.file_size_limit)};
    if (how.file_size_limit != -1 && setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
    if (body) {
      environ = envp.data();
      (*body)();
      std::fflush(nullptr);
      _exit(0);
    }
    // The program is looked up with the PATH of this process, not the one in envp, so a PATH set
    // through how.env reaches the child but does not change which program is found.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its write end, or the pipe would never report end of file.
  for (int fd : {in, err, pipe_fds[1]})
    if (fd >= 0) close(fd);
  if (pid < 0) {
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
    return false;
  }
  pid_ = pid;
  out_ = pipe_fds[0];
  deadline_ = Clock::now() + std::chrono::milliseconds(how.timeout_ms);
  return true;
}

// The earlier of end and the deadline counts: with 5000 ms asked for and 2000 ms to the deadline,
// the result is about 2000. Past times give 0, never a negative value, which poll would take as no
// limit.
int ChildProcess::ms_to(Clock::time_point end) const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(end, deadline_) - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Does at most one read of up to 4096 bytes. True does not promise new data: a timeout or an
// interrupted call also returns true, so callers check their own condition again.
bool ChildProcess::pump(int timeout_ms) {
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready < 0 && errno != EINTR) return false;
  if (ready <= 0) return true;
  char buf[4096];
  const ssize_t n = read(out_, buf, sizeof buf);
  if (n > 0) {
    result_.output.append(buf, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  close(out_);  // every writer has gone
  out_ = -1;
  return false;
}

bool ChildProcess::reap() {
  if (pid_ <= 0) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  // Once reaped, the pid may be reused by the system, so it is forgotten here before anything can
  // signal it.
  pid_ = -1;
  if (WIFEXITED(status)) result_.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  // What it wrote before it ended is in the pipe; a program it left behind
  // may hold the pipe open, so only what is there now is taken.
  while (out_ >= 0) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !pump(0)) break;
  }
  return true;
}

// Searches all output since the start, including lines read_line has already handed out.
bool ChildProcess::wait_for_output(const std::string& text, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (result_.output.find(text) == std::string::npos) {
    const int left = ms_to(end);
    if (left == 0 || !pump(left)) return result_.output.find(text) != std::string::npos;
  }
  return true;
}

// A last line without a line end is not returned: after "a\nb" the first call gives "a" and moves
// line_at_ to 2, and the next gives false once the pipe closes.
bool ChildProcess::read_line(std::string& line, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t nl = result_.output.find('\n', line_at_);
    if (nl != std::string::npos) {
      line = result_.output.substr(line_at_, nl - line_at_);
      line_at_ = nl + 1;
      return true;
    }
    const int left = ms_to(end);
    if (left == 0 || !pump(left)) return false;
  }
}

bool ChildProcess::wait(int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (reap()) return true;
    const int left = ms_to(end);
    // The 50 ms cap matters when a descendant keeps the pipe open: the child's end then causes no
    // wakeup, and only the next reap notices it.
    if (left == 0) return false;
    // Output wakes the wait at once; a closed pipe leaves short naps.
    if (!pump(std::min(left, 50))) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
  }
}

RunResult ChildProcess::finish() {
  // wait reaps before looking at the time, so a child that has already ended is not marked timed
  // out even after the deadline.
  if (!wait(ms_to(deadline_)) && pid_ > 0) {
    result_.timed_out = true;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (!reap()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (out_ >= 0) close(out_);
  out_ = -1;
  return result_;
}

RunResult ChildProcess::stop(int sig) {
  signal(sig);
  return finish();
}

// Reaches the child alone, not its group, unlike the kills at the deadline.
void ChildProcess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& how) {
  ChildProcess child;
  // A failed start is told by status -1 with signal 0 and timed_out false.
  if (!child.start(argv, how)) return RunResult{};
  return child.finish();
}

std::vector<std::string> vdoc_command(const std::vector<std::string>& args) {
  std::vector<std::string> argv{vdoc_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

RunResult run_vdoc(const std::vector<std::string>& args, const RunOptions& how) {
  return run_program(vdoc_command(args), how);
}

std::string binary_dir() { return VDOC_BINARY_DIR; }
std::string vdoc_binary() { return binary_dir() + "/vdoc"; }
std::string tbsim_binary() { return binary_dir() + "/tbsim"; }

std::string empty_test_folder(const std::string& name) {
  const std::string dir = testing::TempDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

int unprivileged_uid() {
  const passwd* pw = getpwnam("nobody");
  return pw ? static_cast<int>(pw->pw_uid) : -1;
}

// Quotes have no meaning here: a quoted argument containing a blank is still split.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string word; in >> word;) w.push_back(word);
  return w;
}

}  // namespace vdoc::test
