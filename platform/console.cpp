#include "platform/console.h"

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

void on_break(int) { request_break(); }
}  // namespace

void request_break() {
  if (break_request) break_request->store(true);
  console().wake();
}

bool break_requested() { return break_request && break_request->load(); }

Console& console() {
  Console* c = current.load();
  return c ? *c : offscreen();
}

void set_console(Console* c) { current.store(c); }

void install_break_handlers(std::atomic<bool>* flag) {
  break_request = flag;
  console();  // make sure the off-screen console exists before a signal can come
  struct sigaction sa {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  // A closed terminal or ssh session (SIGHUP) and Ctrl-\\ from another
  // terminal (SIGQUIT) end the run like SIGTERM: tables, log, summary.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

void ignore_write_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // Its default would end the run at once, without the tables, the summary
  // or a restored terminal; it has no use here.
  signal(SIGUSR1, SIG_IGN);
}

void reset_console() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1}) signal(sig, SIG_DFL);
  break_request = nullptr;
  current.store(nullptr);
  offscreen().wait(0);  // drains a wake-up nobody waited for
}

}  // namespace vdoc
