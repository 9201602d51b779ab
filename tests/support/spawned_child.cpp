/*
 * Runs a program as a forked child and hands back its standard output piece by piece. spawn fills
 * in the pid and the pipe's read end; read_line, read_rest and wait_exit then share read_some,
 * which appends to pending, so bytes read but not handed out wait there for the next call. Once
 * wait_exit has reaped the child, pid is -1 and read_rest can still return the output left over.
 * Time limits run on the steady clock.
 */
#include "support/spawned_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vdoc::test {

std::string tbsim_binary() { return std::string(VDOC_BINARY_DIR) + "/tbsim"; }

Child::~Child() {
  if (pid > 0) stop_child(*this, SIGKILL, 1000);
  if (out >= 0) close(out);
}

bool spawn(Child& c, const std::vector<std::string>& argv, const std::string& err_path, const std::string& dir) {
  int p[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
  // write end would hold back the end of the output. The dup2 copy on descriptor 1 does not
  // inherit the flag.
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The folder changes before err_path is opened, so a relative err_path lies in dir.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(err_path.empty() ? "/dev/null" : err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(p[1], 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path.
    execv(args[0], args.data());
    _exit(127);
  }
  close(p[1]);
  c.pid = pid;
  c.out = p[0];
  return true;
}

namespace {

// Reads what is there within timeout_ms; false at the end of the output.
bool read_some(Child& c, int timeout_ms) {
  pollfd p{c.out, POLLIN, 0};
  // A timeout or an interrupted poll is not the end of the output, so both give true and the
  // caller checks its own clock.
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buf[4096];
  const ssize_t n = read(c.out, buf, sizeof buf);
  if (n <= 0) return false;
  c.pending.append(buf, static_cast<size_t>(n));
  return true;
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool read_line(Child& c, std::string& line, int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  for (;;) {
    // One read may bring several lines: "a\nb\n" gives "a" now and "b" on the next call without
    // another read. An unfinished line stays in pending on failure.
    const size_t nl = c.pending.find('\n');
    if (nl != std::string::npos) {
      line = c.pending.substr(0, nl);
      c.pending.erase(0, nl + 1);
      return true;
    }
    const int64_t left = end - now_ms();
    if (left <= 0 || c.out < 0 || !read_some(c, static_cast<int>(left))) return false;
  }
}

std::string read_rest(Child& c, int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  for (int64_t left = timeout_ms; c.out >= 0; left = end - now_ms())
    if (!read_some(c, static_cast<int>(left > 0 ? left : 0)) || left <= 0) break;
  std::string all;
  all.swap(c.pending);
  return all;
}

int wait_exit(Child& c, int timeout_ms, bool keep_running) {
  if (c.pid < 0) return -1;
  const int64_t end = now_ms() + timeout_ms;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) break;
    if (now_ms() > end) {
      if (keep_running) return STILL_RUNNING;
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
      c.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  c.pid = -1;
  // Keep what it wrote last for read_rest.
  if (c.out >= 0) {
    // read_some also returns true when nothing is there, so the inner poll ends the loop if
    // another process still holds the pipe open.
    while (read_some(c, 0)) {
      pollfd p{c.out, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
    }
    close(c.out);
    c.out = -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int stop_child(Child& c, int signal, int timeout_ms) {
  // The check matters: kill with pid -1 would signal every process the user may signal.
  if (c.pid > 0) kill(c.pid, signal);
  return wait_exit(c, timeout_ms);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vdoc::test
