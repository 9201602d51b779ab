#include "platform/hook_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/events.h"
#include "state/hook_runs.h"

extern char** environ;

namespace vdoc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t QUEUE_LIMIT = 100;      // waiting runs per kind; more are dropped and counted
constexpr size_t OUTPUT_LINES = 20;      // lines of a run's output shown on standard error
constexpr size_t OUTPUT_LINE_SIZE = 400; // longer lines are cut
constexpr std::chrono::milliseconds TERM_GRACE{3000};  // after SIGTERM, before SIGKILL
const char* const kind_names[HOOK_KINDS] = {"state", "alarm", "data", "device", "log"};
// What systemd gives vdoc alone: a hook must not speak for the service.
const char* const withheld[] = {"NOTIFY_SOCKET=", "WATCHDOG_USEC=", "WATCHDOG_PID=", "LISTEN_FDS=", "LISTEN_PID="};

void fail(HookKind kind, const std::string& why, uint32_t runs = 1) {
  hook_runs.failures.fetch_add(runs);
  // A note, not an event of its own: a failing hook must not start hooks.
  event_report(EVENT_NOTE, EVENT_ERROR, "hook %s (%s event) failed: %s", hook_runs.program.c_str(), kind_names[kind],
               why.c_str());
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

// What a run printed, a line at a time: at most OUTPUT_LINES lines shown,
// each cut at OUTPUT_LINE_SIZE bytes, so that output without line ends
// takes no more memory than one line.
struct HookOutput {
  std::string line;
  bool cut = false;  // the rest of the current line is dropped
  size_t shown = 0;
};

void show_line(HookKind kind, HookOutput& o) {
  if (o.shown++ < OUTPUT_LINES) event_line("hook (%s event): %s", kind_names[kind], o.line.c_str());
  o.line.clear();
}

void take_output(HookKind kind, HookOutput& o, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (data[i] == '\n') {
      if (!o.cut) show_line(kind, o);
      o.cut = false;
    } else if (o.cut) {
      continue;
    } else if (o.line.size() == OUTPUT_LINE_SIZE) {
      show_line(kind, o);
      o.cut = true;
    } else {
      o.line += data[i];
    }
  }
}

void end_output(HookKind kind, HookOutput& o) {
  if (!o.line.empty()) show_line(kind, o);
}

// Reads what the pipe holds now, without waiting; false at its end.
bool read_available(HookKind kind, int fd, HookOutput& o) {
  char buf[512];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      take_output(kind, o, buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 && errno == EAGAIN;
    }
  }
}

int ms_until(Clock::time_point t) {
  // Rounds up, because the caller takes 0 as time over: 0.3 ms left gives 1, not an early end.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Some process of the group still exists (a zombie leader counts).
bool group_alive(pid_t group) { return kill(-group, 0) == 0 || errno == EPERM; }

// Waits up to ms for the process to end, without reaping it.
bool wait_end(pid_t pid, int pidfd, int ms) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    const int left = ms_until(until);
    if (left == 0) return false;
    // Without a pidfd (an old kernel) the end is looked for every 100 ms.
    pollfd p{pidfd, POLLIN, 0};
    poll(&p, pidfd < 0 ? 0 : 1, std::min(left, 100));
  }
}

// A run past its time: its process group is asked to end (SIGTERM) and
// killed TERM_GRACE later if it has not; the leader is then reaped.
void end_run(pid_t pid, int pidfd) {
  kill(-pid, SIGTERM);
  wait_end(pid, pidfd, static_cast<int>(TERM_GRACE.count()));
  kill(-pid, SIGKILL);  // the leader not yet reaped keeps the group's number
  waitpid(pid, nullptr, 0);
}

// Ends the leftovers that are due; returns the time the next one is.
Clock::time_point end_due_leftovers(HookKind kind, Clock::time_point now, bool all) {
  Clock::time_point next = Clock::time_point::max();
  std::vector<HookLeftover>& list = hook_runs.runners[kind].leftovers;
  for (size_t i = 0; i < list.size();) {
    HookLeftover& l = list[i];
    if (!group_alive(l.group)) {
      list.erase(list.begin() + static_cast<long>(i));
      continue;
    }
    if (all && !l.asked) l.end_at = now;
    if (now >= l.end_at) {
      if (l.asked) {
        kill(-l.group, SIGKILL);
        list.erase(list.begin() + static_cast<long>(i));
        continue;
      }
      event_line("hook (%s event): ending the processes it left running", kind_names[kind]);
      kill(-l.group, SIGTERM);
      l.asked = true;
      l.end_at = now + TERM_GRACE;
    }
    // Once asked, looked at again soon: most end at SIGTERM at once.
    next = std::min(next, l.asked ? std::min(l.end_at, now + std::chrono::milliseconds(100)) : l.end_at);
    ++i;
  }
  return next;
}

void run_one(HookKind kind, const std::vector<std::string>& event_env) {
  std::vector<std::string> env = hook_runs.base_env;
  env.insert(env.end(), event_env.begin(), event_env.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = hook_runs.program;
  char* argv[] = {arg0.data(), nullptr};

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return fail(kind, std::string("no pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_adddup2(&files, out[1], 2);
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
  const int spawned = posix_spawn(&pid, hook_runs.program.c_str(), &files, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return fail(kind, std::string("cannot start: ") + std::strerror(spawned));
  }
  // The run ends when its program does: a child it leaves behind may hold
  // the pipe open for as long as it likes, so the pipe is never waited on.
  fcntl(out[0], F_SETFL, O_NONBLOCK);

  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const Clock::time_point end_at = Clock::now() + hook_runs.limit;
  HookOutput output;
  bool output_open = true, ended = false, cut_short = false;
  while (!ended) {
    Clock::time_point until = end_at;
    {
      std::lock_guard<std::mutex> lock(hook_runs.mu);
      if (hook_runs.stopping && hook_runs.stop_by < until) until = hook_runs.stop_by;
    }
    // At the deadline the end is still looked for once: a run that ended
    // just then has not failed.
    const int wait_ms = ms_until(until);
    pollfd p[2] = {{output_open ? out[0] : -1, POLLIN, 0}, {exited, POLLIN, 0}};
    const int r = poll(p, 2, exited < 0 ? std::min(wait_ms, 100) : std::min(wait_ms, 1000));
    if (r < 0 && errno != EINTR) break;
    if (p[0].revents) output_open = read_available(kind, out[0], output);
    int status = 0;
    if ((exited < 0 || p[1].revents || wait_ms == 0) && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      if (output_open) read_available(kind, out[0], output);  // what it wrote just before its end
      end_output(kind, output);
      if (WIFEXITED(status) && WEXITSTATUS(status) != 0) fail(kind, "exit status " + std::to_string(WEXITSTATUS(status)));
      if (WIFSIGNALED(status)) fail(kind, std::string("ended by signal SIG") + sigabbrev_np(WTERMSIG(status)));
      if (group_alive(pid)) hook_runs.runners[kind].leftovers.push_back({pid, end_at});
    } else if (wait_ms == 0) {
      cut_short = true;
      break;
    }
  }
  if (!ended) {
    end_run(pid, exited);
    read_available(kind, out[0], output);
    end_output(kind, output);
    if (cut_short && Clock::now() >= end_at)
      fail(kind, "still running after " + std::to_string(hook_runs.limit.count() / 1000) + " s, ended");
    else
      fail(kind, "still running when vdoc stopped, ended");
  }
  if (exited >= 0) close(exited);
  close(out[0]);
}

void runner_main(HookKind kind) {
  HookRunner& r = hook_runs.runners[kind];
  std::unique_lock<std::mutex> lock(hook_runs.mu);
  for (;;) {
    const Clock::time_point now = Clock::now();
    const bool past_grace = hook_runs.stopping && now >= hook_runs.stop_by;
    lock.unlock();
    const Clock::time_point next_leftover = end_due_leftovers(kind, now, past_grace);
    lock.lock();
    const bool no_run = r.queue.empty() || past_grace;
    if (hook_runs.stopping && no_run && hook_runs.runners[kind].leftovers.empty()) return;
    if (no_run) {
      Clock::time_point wake = next_leftover;
      if (hook_runs.stopping && !past_grace) wake = std::min(wake, hook_runs.stop_by);
      if (wake == Clock::time_point::max())
        hook_runs.work.wait(lock, [&] { return hook_runs.stopping || !r.queue.empty(); });
      else
        hook_runs.work.wait_until(lock, wake);
      continue;
    }
    std::vector<std::string> env = std::move(r.queue.front());
    r.queue.pop_front();
    lock.unlock();
    run_one(kind, env);
    lock.lock();
  }
}

}  // namespace

bool hook_start(const std::string& program, std::chrono::milliseconds time_limit, std::string& error) {
  if (!resolve(program, hook_runs.program, error)) return false;
  hook_runs.limit = time_limit;
  hook_runs.base_env.clear();
  for (char** e = environ; *e; ++e) {
    bool keep = true;
    for (const char* name : withheld) keep = keep && std::strncmp(*e, name, std::strlen(name)) != 0;
    if (keep) hook_runs.base_env.emplace_back(*e);
  }
  hook_runs.stopping = false;
  hook_runs.failures = 0;
  for (int k = 0; k < HOOK_KINDS; ++k) hook_runs.runners[k].thread = std::thread(runner_main, static_cast<HookKind>(k));
  hook_runs.started = true;
  return true;
}

void hook_event(HookKind kind, std::vector<std::string> env) {
  if (!hook_runs.started) return;
  {
    std::lock_guard<std::mutex> lock(hook_runs.mu);
    std::deque<std::vector<std::string>>& queue = hook_runs.runners[kind].queue;
    if (queue.size() < QUEUE_LIMIT) {
      queue.push_back(std::move(env));
      hook_runs.work.notify_all();
      return;
    }
  }
  fail(kind, std::to_string(QUEUE_LIMIT) + " runs already waiting, this one dropped");
}

void hook_stop(std::chrono::milliseconds grace) {
  if (!hook_runs.started) return;
  {
    std::lock_guard<std::mutex> lock(hook_runs.mu);
    hook_runs.stopping = true;
    hook_runs.stop_by = Clock::now() + grace;
  }
  hook_runs.work.notify_all();
  for (int k = 0; k < HOOK_KINDS; ++k) {
    hook_runs.runners[k].thread.join();
    const size_t left = hook_runs.runners[k].queue.size();
    if (left != 0)
      fail(static_cast<HookKind>(k), std::to_string(left) + " runs still waiting when vdoc stopped, dropped",
           static_cast<uint32_t>(left));
    hook_runs.runners[k].queue.clear();
  }
  hook_runs.started = false;
}

uint32_t hook_failures() { return hook_runs.failures.load(); }

}  // namespace vdoc
