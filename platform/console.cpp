#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "platform/offscreen_console.h"

namespace vdoc {

namespace {
OffscreenConsole& offscreen() {
  static OffscreenConsole c;
  return c;
}
std::atomic<Console*> current{nullptr};  // read by other threads and signal handlers
std::atomic<bool>* break_request = nullptr;
std::atomic<bool>* reopen_request = nullptr;
std::atomic<int> ending_signal{0};

void on_break(int sig) {
  int none = 0;
  ending_signal.compare_exchange_strong(none, sig);
  request_break();
}

void on_reopen(int) {
  reopen_request->store(true);
  console().wake();
}

bool has_controlling_terminal() {
  const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}
}  // namespace

void request_break() {
  if (break_request) break_request->store(true);
  console().wake();
}

bool break_requested() { return break_request && break_request->load(); }

int break_signal() { return ending_signal.load(); }

Console& console() {
  Console* c = current.load();
  return c ? *c : offscreen();
}

void set_console(Console* c) { current.store(c); }

void install_break_handlers(std::atomic<bool>* flag, std::atomic<bool>* reopen) {
  break_request = flag;
  reopen_request = reopen;
  console();  // make sure the off-screen console exists before a signal can come
  struct sigaction sa {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  // Ctrl-\\ from another terminal (SIGQUIT) ends the run like SIGTERM:
  // tables, log, summary.
  for (int sig : {SIGINT, SIGTERM, SIGQUIT}) sigaction(sig, &sa, nullptr);
  // A closed terminal or ssh session (SIGHUP) ends it too; a service has no
  // terminal to lose, and SIGHUP is its request to reopen the log.
  struct sigaction old {};
  sigaction(SIGHUP, nullptr, &old);
  const bool terminal = has_controlling_terminal();
  if (terminal && old.sa_handler == SIG_IGN) return;
  if (!terminal && reopen) sa.sa_handler = on_reopen;
  sigaction(SIGHUP, &sa, nullptr);
}

void ignore_write_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void reset_console() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
  break_request = nullptr;
  reopen_request = nullptr;
  ending_signal = 0;
  current.store(nullptr);
  offscreen().wait(0);  // drains a wake-up nobody waited for
}

}  // namespace vdoc
