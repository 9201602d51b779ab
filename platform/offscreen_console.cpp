#include "platform/offscreen_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vdoc {

OffscreenConsole::OffscreenConsole() {
  if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
}

OffscreenConsole::~OffscreenConsole() {
  if (pipe_[0] >= 0) ::close(pipe_[0]);
  if (pipe_[1] >= 0) ::close(pipe_[1]);
}

// There is never a key; callers test key_waiting() first.
int OffscreenConsole::read_key() { return 27; }

void OffscreenConsole::wait(int timeout_ms) {
  pollfd p{pipe_[0], POLLIN, 0};
  poll(&p, 1, timeout_ms);  // a signal ends the wait early, which is what we want
  char drain[64];
  while (::read(pipe_[0], drain, sizeof drain) > 0) {
  }
}

void OffscreenConsole::wake() {
  const char c = 1;
  [[maybe_unused]] ssize_t r = ::write(pipe_[1], &c, 1);
}

}  // namespace vdoc
