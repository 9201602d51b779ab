#include "platform/console.h"

#include <csignal>

#include "platform/offscreen_console.h"

namespace vdoc {

namespace {
OffscreenConsole& offscreen() {
  static OffscreenConsole c;
  return c;
}
Console* current = nullptr;
std::atomic<bool>* break_request = nullptr;

void on_break(int) {
  if (break_request) break_request->store(true);
  console().wake();
}
}  // namespace

Console& console() { return current ? *current : offscreen(); }

void set_console(Console* c) { current = c; }

void install_break_handlers(std::atomic<bool>* flag) {
  break_request = flag;
  console();  // make sure the off-screen console exists before a signal can come
  struct sigaction sa {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace vdoc
