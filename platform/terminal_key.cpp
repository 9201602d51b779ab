#include "platform/terminal_key.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vdoc {

bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }

int wait_terminal_key() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  termios raw = saved;
  // Signals off while the terminal is changed, so Ctrl-C cannot leave it
  // without echo; it is raised below once the settings are back.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return -1;
  unsigned char c = 0;
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, &c, 1);
  } while (n < 0 && errno == EINTR);
  tcflush(STDIN_FILENO, TCIFLUSH);  // the tail of an escape sequence
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (n != 1) return -1;
  if (c == saved.c_cc[VINTR] && (saved.c_lflag & ISIG)) std::raise(SIGINT);
  return c;
}

}  // namespace vdoc
