/*
 * Runs an external program for each event, with the event passed in its environment. hook_event()
 * queues the variables by kind, and one thread per kind takes them in order and starts the
 * program, waits for it and passes its output to event_line(). Failures of every sort go through
 * fail(), which counts and reports them. The mutex mu guards the queues and the stop state; the
 * program path, time limit and base environment are set before the threads start and stay
 * unchanged while they run.
 */
#include "platform/hook_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/events.h"

extern char** environ;

namespace vdoc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t QUEUE_LIMIT = 100;      // waiting runs per kind; more are dropped and counted
constexpr size_t OUTPUT_LINES = 20;      // lines of a run's output shown on standard error
constexpr size_t OUTPUT_LINE_SIZE = 400; // longer lines are cut
const char* const kind_names[HOOK_KINDS] = {"state", "alarm"};
// What systemd gives vdoc alone: a hook must not speak for the service.
const char* const withheld[] = {"NOTIFY_SOCKET=", "WATCHDOG_USEC=", "WATCHDOG_PID=", "LISTEN_FDS=", "LISTEN_PID="};

struct Runner {
  std::thread thread;
  std::deque<std::vector<std::string>> queue;
};

std::string hook_program;
std::chrono::milliseconds limit{};
std::vector<std::string> base_env;  // vdoc's environment when the hook was started
// Separate runners keep a slow run of one kind from delaying the other, while runs of the same
// kind never overlap.
Runner runners[HOOK_KINDS];
std::mutex mu;
std::condition_variable work;
bool started = false;
bool stopping = false;
Clock::time_point stop_by;  // after it, runs still going are ended
std::atomic<uint32_t> failures{0};

// runs lets one message account for several dropped runs.
void fail(HookKind kind, const std::string& why, uint32_t runs = 1) {
  failures.fetch_add(runs);
  event_line("hook %s (%s event) failed: %s", hook_program.c_str(), kind_names[kind], why.c_str());
}

bool resolve(const std::string& program, std::string& path, std::string& error) {
  std::vector<std::string> candidates;
  if (program.find('/') != std::string::npos) {
    candidates.push_back(program);
  } else {
    const char* search = std::getenv("PATH");
    std::string dirs = search ? search : "/usr/local/bin:/usr/bin:/bin";
    // An empty entry means the current directory, also at the end of the list, hence the <=.
    // "/a::/b" with program x gives /a/x, ./x and /b/x.
    for (size_t at = 0; at <= dirs.size();) {
      const size_t end = std::min(dirs.find(':', at), dirs.size());
      const std::string dir = dirs.substr(at, end - at);
      candidates.push_back((dir.empty() ? "." : dir) + "/" + program);
      at = end + 1;
    }
  }
  // Later candidates overwrite this, so the message describes the last file found but refused. It
  // is also set on success and means something only with false.
  error = "no such file";
  for (const std::string& c : candidates) {
    struct stat st {};
    if (stat(c.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) {
      error = "not a regular file";
    } else if (access(c.c_str(), X_OK) != 0) {
      error = "not executable";
    } else {
      path = c;
      return true;
    }
  }
  if (program.find('/') == std::string::npos) error += " in PATH";
  return false;
}

// Shows what the program printed, a line at a time, up to OUTPUT_LINES.
void show_output(HookKind kind, std::string& pending, size_t& shown, bool flush) {
  for (size_t nl; (nl = pending.find('\n')) != std::string::npos || (flush && !pending.empty());) {
    if (nl == std::string::npos) nl = pending.size();
    // shown goes on counting past the limit, and the lines beyond it are still removed from
    // pending.
    if (shown++ < OUTPUT_LINES)
      event_line("hook (%s event): %s", kind_names[kind], pending.substr(0, std::min(nl, OUTPUT_LINE_SIZE)).c_str());
    pending.erase(0, std::min(nl + 1, pending.size()));
  }
}

int ms_until(Clock::time_point t) {
  // Rounds up, because the caller takes 0 as time over: 0.3 ms left gives 1, not an early end.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void run_one(HookKind kind, const std::vector<std::string>& event_env) {
  std::vector<std::string> env = base_env;
  env.insert(env.end(), event_env.begin(), event_env.end());
  std::vector<char*> envp;
  // envp points into the strings of env, so env must be complete before this loop and outlive the
  // spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = hook_program;
  char* argv[] = {arg0.data(), nullptr};

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return fail(kind, std::string("no pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_adddup2(&files, out[1], 2);
  // Must follow the two dup2 actions, which need out[1] still open in the child.
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that what it starts ends with it; default
  // signal handling and no blocked signals, whatever vdoc has set.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, hook_program.c_str(), &files, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  // While this process kept a write end, reading would never reach the end of the output.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return fail(kind, std::string("cannot start: ") + std::strerror(spawned));
  }

  // The pidfd becomes readable when the program ends, so one poll() can watch both its end and its
  // output.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const Clock::time_point end_at = Clock::now() + limit;
  std::string pending;
  size_t shown = 0;
  bool output_open = true, ended = false, cut_short = false;
  while (!ended) {
    Clock::time_point until = end_at;
    {
      std::lock_guard<std::mutex> lock(mu);
      // Looked at again on each turn, as hook_stop() may come during a run. The poll below lasts
      // at most 1000 ms, so a stop is noticed within about a second even when the program is
      // silent.
      if (stopping && stop_by < until) until = stop_by;
    }
    const int wait_ms = ms_until(until);
    if (wait_ms == 0) {
      cut_short = true;
      break;
    }
    // poll() ignores a descriptor of -1. A pipe at its end would otherwise be reported on each
    // turn and keep the loop spinning.
    pollfd p[2] = {{output_open ? out[0] : -1, POLLIN, 0}, {exited, POLLIN, 0}};
    // Without a pidfd (an old kernel) the end is looked for every 100 ms.
    const int r = poll(p, 2, exited < 0 ? std::min(wait_ms, 100) : std::min(wait_ms, 1000));
    if (r < 0 && errno != EINTR) break;
    if (p[0].revents) {
      char buf[512];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) {
        pending.append(buf, static_cast<size_t>(n));
        show_output(kind, pending, shown, false);
      } else {
        output_open = false;
      }
    }
    int status = 0;
    if ((exited < 0 || p[1].revents) && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      if (output_open) {  // what it wrote just before its end
        char buf[512];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) pending.append(buf, static_cast<size_t>(n));
      }
      show_output(kind, pending, shown, true);
      if (WIFEXITED(status) && WEXITSTATUS(status) != 0) fail(kind, "exit status " + std::to_string(WEXITSTATUS(status)));
      if (WIFSIGNALED(status)) fail(kind, std::string("ended by signal SIG") + sigabbrev_np(WTERMSIG(status)));
    }
  }
  if (!ended) {
    // The negative pid addresses the whole process group, including what the program started and
    // left in it. The waitpid() after it collects the program, so no zombie stays behind.
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    show_output(kind, pending, shown, true);
    if (cut_short && Clock::now() >= end_at)
      fail(kind, "still running after " + std::to_string(limit.count() / 1000) + " s, ended");
    else
      fail(kind, "still running when vdoc stopped, ended");
  }
  if (exited >= 0) close(exited);
  close(out[0]);
}

void runner_main(HookKind kind) {
  Runner& r = runners[kind];
  std::unique_lock<std::mutex> lock(mu);
  for (;;) {
    // The wait releases mu, and mu is also free during run_one(), so events can be queued while a
    // run goes on.
    work.wait(lock, [&] { return stopping || !r.queue.empty(); });
    // After a stop the queue is still worked off until stop_by. Runs left then stay in the queue
    // for hook_stop() to count.
    if (r.queue.empty() || (stopping && Clock::now() >= stop_by)) return;
    std::vector<std::string> env = std::move(r.queue.front());
    r.queue.pop_front();
    lock.unlock();
    run_one(kind, env);
    lock.lock();
  }
}

}  // namespace

// Must not be called again before hook_stop(): assigning to a std::thread that is still joinable
// terminates the program.
bool hook_start(const std::string& program, std::chrono::milliseconds time_limit, std::string& error) {
  if (!resolve(program, hook_program, error)) return false;
  limit = time_limit;
  base_env.clear();
  for (char** e = environ; *e; ++e) {
    bool keep = true;
    // The names include the "=", so only these exact variables are withheld, not longer names that
    // begin alike.
    for (const char* name : withheld) keep = keep && std::strncmp(*e, name, std::strlen(name)) != 0;
    if (keep) base_env.emplace_back(*e);
  }
  stopping = false;
  failures = 0;
  for (int k = 0; k < HOOK_KINDS; ++k) runners[k].thread = std::thread(runner_main, static_cast<HookKind>(k));
  started = true;
  return true;
}

void hook_event(HookKind kind, std::vector<std::string> env) {
  // started is a plain flag read without the mutex, so starting, stopping and sending events need
  // to come from one thread or be ordered by the caller.
  if (!started) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    std::deque<std::vector<std::string>>& queue = runners[kind].queue;
    if (queue.size() < QUEUE_LIMIT) {
      queue.push_back(std::move(env));
      // Both runners wait on the same condition; waking just one could pick the kind that has
      // nothing to do.
      work.notify_all();
      return;
    }
  }
  // Reported after mu is released, so writing the line does not hold up the runners. The newest
  // run is the one dropped.
  fail(kind, std::to_string(QUEUE_LIMIT) + " runs already waiting, this one dropped");
}

void hook_stop(std::chrono::milliseconds grace) {
  if (!started) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    stopping = true;
    // One deadline serves both runners, so the grace is shared and not added up per kind.
    stop_by = Clock::now() + grace;
  }
  work.notify_all();
  for (int k = 0; k < HOOK_KINDS; ++k) {
    runners[k].thread.join();
    // The thread has ended, so its queue can be read without the mutex.
    const size_t left = runners[k].queue.size();
    if (left != 0)
      fail(static_cast<HookKind>(k), std::to_string(left) + " runs still waiting when vdoc stopped, dropped",
           static_cast<uint32_t>(left));
    runners[k].queue.clear();
  }
  started = false;
}

uint32_t hook_failures() { return failures.load(); }

void reset_hook_runner() {
  // Joins the threads first, because they read the values cleared below.
  hook_stop(std::chrono::milliseconds(0));
  hook_program.clear();
  limit = {};
  base_env.clear();
  failures = 0;
}

}  // namespace vdoc
