#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/cp437_text.h"
#include "platform/events.h"
#include "platform/pc_keys.h"

namespace vdoc {

namespace {

// Alternate screen, cursor hidden, no wrap at the right edge (a narrow
// terminal cuts the rows instead of folding them).
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr char leave_sequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char clear_sequence[] = "\x1b[0;37;40m\x1b[2J";

// PC colour order (blue first) to the terminal's (red first).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr auto escape_timeout = std::chrono::milliseconds(60);

namespace k = pc_key;

// '~' sequences by their number: ESC [ n ~.
constexpr int tilde_keys[25] = {
    0,      k::HOME,    k::INSERT,  k::DELETE,  k::END,     k::PG_UP,   k::PG_DN,   k::HOME,  k::END,
    0,      0,          k::F1,      k::F1 + 1,  k::F1 + 2,  k::F1 + 3,  k::F1 + 4,  0,        k::F1 + 5,
    k::F1 + 6, k::F1 + 7, k::F1 + 8, k::F1 + 9, 0,          k::F11,     k::F12,
};

struct FinalKey {
  char final;
  int key, ctrl_key;
};

// ESC [ x and ESC O x sequences by their final character; with Ctrl held
// (modifier 5) some keys have codes of their own.
constexpr FinalKey final_keys[] = {
    {'A', k::UP, k::UP},           {'B', k::DOWN, k::DOWN},        {'C', k::RIGHT, k::CTRL_RIGHT},
    {'D', k::LEFT, k::CTRL_LEFT},  {'H', k::HOME, k::CTRL_HOME},   {'F', k::END, k::CTRL_END},
    {'E', k::CENTER, k::CENTER},   {'Z', k::SHIFT_TAB, k::SHIFT_TAB}, {'M', k::ENTER, k::ENTER},
    {'P', k::F1, k::F1},           {'Q', k::F1 + 1, k::F1 + 1},    {'R', k::F1 + 2, k::F1 + 2},
    {'S', k::F1 + 3, k::F1 + 3},
};

// ESC [ n ; m ~ or ESC [ 1 ; m x: the key for the sequence, 0 for none.
int escape_key(char final, int number, int modifier) {
  const bool ctrl = modifier == 5;
  if (final == '~') {
    if (ctrl && number == 5) return k::CTRL_PG_UP;
    if (ctrl && number == 6) return k::CTRL_PG_DN;
    return number >= 0 && number < 25 ? tilde_keys[number] : 0;
  }
  for (const FinalKey& f : final_keys)
    if (f.final == final) return ctrl ? f.ctrl_key : f.key;
  return 0;
}

// What a fatal signal or exit() needs to put the terminal back; only
// async-signal-safe calls use it.
struct termios saved_termios;
int restore_in = -1, restore_out = -1;
volatile sig_atomic_t terminal_active = 0;
volatile sig_atomic_t terminal_resized = 0;
int resize_wake_fd = -1;

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGQUIT, SIGHUP};
bool fatal_installed[sizeof fatal_signals / sizeof fatal_signals[0]];

void restore_terminal() {
  if (!terminal_active) return;
  terminal_active = 0;
  [[maybe_unused]] ssize_t r = ::write(restore_out, leave_sequence, sizeof leave_sequence - 1);
  tcsetattr(restore_in, TCSANOW, &saved_termios);
}

void on_fatal_signal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once this handler returns
}

void on_resize(int) {
  terminal_resized = 1;
  const char c = 1;
  [[maybe_unused]] ssize_t r = ::write(resize_wake_fd, &c, 1);
}

void install_handler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Fatal signals that nobody else handles restore the terminal first.
void install_fatal_handlers() {
  for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i) {
    struct sigaction old {};
    sigaction(fatal_signals[i], nullptr, &old);
    fatal_installed[i] = old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO);
    if (fatal_installed[i]) install_handler(fatal_signals[i], on_fatal_signal);
  }
}

void remove_fatal_handlers() {
  for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i)
    if (fatal_installed[i]) signal(fatal_signals[i], SIG_DFL);
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

TerminalConsole::TerminalConsole(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {
  if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
}

TerminalConsole::~TerminalConsole() {
  if (&console() == this) set_console(nullptr);
  leave();
  if (pipe_[0] >= 0) ::close(pipe_[0]);
  if (pipe_[1] >= 0) ::close(pipe_[1]);
}

bool TerminalConsole::open(std::string& error) {
  const char* term = std::getenv("TERM");
  if (!isatty(in_)) {
    error = "standard input is not a terminal";
  } else if (!isatty(out_)) {
    error = "standard output is not a terminal";
  } else if (!term || !*term || std::strcmp(term, "dumb") == 0) {
    error = "TERM=" + std::string(term ? term : "") + " cannot place text";
  } else if (tcgetattr(in_, &saved_termios) != 0 || pipe_[0] < 0) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
  } else {
    return true;
  }
  return false;
}

bool TerminalConsole::enter() {
  if (entered_) return true;
  std::fflush(stdout);  // what the program printed so far goes before the text screen
  struct termios raw = saved_termios;
  // Keys one by one, unechoed; Ctrl-C, Ctrl-Z and Ctrl-S come as bytes.
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  restore_in = in_;
  restore_out = out_;
  resize_wake_fd = pipe_[1];
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(restore_terminal) == 0;
  install_fatal_handlers();
  install_handler(SIGWINCH, on_resize);
  terminal_active = 1;
  tcsetattr(in_, TCSANOW, &raw);
  entered_ = true;
  events_hold(true);
  write_out(enter_sequence);
  terminal_resized = 1;  // measure the terminal and draw everything
  present();
  return true;
}

void TerminalConsole::leave() {
  if (!entered_) return;
  entered_ = false;
  restore_terminal();
  events_hold(false);
  signal(SIGWINCH, SIG_DFL);
  remove_fatal_handlers();
}

void TerminalConsole::write_out(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; nothing to show it on
    done += static_cast<size_t>(n);
  }
}

void TerminalConsole::render_changes(std::string& out) {
  settle_cells();
  const int page = screen.display_page & 1;
  if (!shown_valid_) out += clear_sequence;
  int row_at = -1, col_at = -1, colour_at = -1;
  const int rows = std::min(rows_, TEXT_MODE_ROWS), cols = std::min(cols_, TEXT_MODE_COLS);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = screen.cells[page][r][c];
      Cell& shown = shown_[r][c];
      if (shown_valid_ && shown.glyph == cell.glyph && shown.colour == cell.colour) continue;
      if (r != row_at || c != col_at) {
        out += "\x1b[";
        append_number(out, r + 1);
        out += ';';
        append_number(out, c + 1);
        out += 'H';
      }
      if (cell.colour != colour_at) {
        const int fg = cell.colour & 15;
        out += "\x1b[0;";
        append_number(out, (fg & 8 ? 90 : 30) + ansi_colour[fg & 7]);
        out += ";40m";
        colour_at = cell.colour;
      }
      append_cp437_utf8(out, cell.glyph);
      shown = cell;
      row_at = r;
      // A terminal may show a non-ASCII character wider than one cell:
      // place the next one afresh.
      col_at = cell.glyph >= 0x20 && cell.glyph < 0x7F ? c + 1 : -1;
    }
  shown_valid_ = true;
}

void TerminalConsole::present() {
  if (!entered_) return;
  if (terminal_resized) {
    terminal_resized = 0;
    struct winsize ws {};
    if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
    }
    shown_valid_ = false;
  }
  std::string out;
  render_changes(out);
  write_out(out);
  pacer_.shown(screen.changes);
}

void TerminalConsole::present_if_due() {
  if (terminal_resized) pacer_.force();
  if (pacer_.due_in(screen.changes) == 0) present();
}

void TerminalConsole::bell() {
  if (entered_) write_out("\a");
}

void TerminalConsole::wake() {
  const char c = 1;
  [[maybe_unused]] ssize_t r = ::write(pipe_[1], &c, 1);
}

void TerminalConsole::take_input(const char* bytes, size_t n) {
  const bool had_escape = !input_.empty() && input_[0] == 0x1B;
  input_.append(bytes, n);
  decode_input(false);
  if (!had_escape) escape_since_ = clock::now();
}

void TerminalConsole::read_input() {
  char buf[256];
  const ssize_t n = ::read(in_, buf, sizeof buf);
  if (n > 0) {
    take_input(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_open_ = false;  // hung up: no more keys, and no busy loop on it
  }
}

// Decodes the escape sequence at pos: returns the bytes it takes, 0 when it
// may still be incomplete. After the timeout (flush) a lone ESC is the
// Escape key and an unfinished sequence is dropped.
size_t TerminalConsole::decode_escape(size_t pos, bool flush) {
  const size_t left = input_.size() - pos;
  if (left == 1) {
    if (!flush) return 0;
    keys_.push_back(k::ESCAPE);
    return 1;
  }
  const char kind = input_[pos + 1];
  if (kind == 0x1B) {  // ESC ESC: the first is the key
    keys_.push_back(k::ESCAPE);
    return 1;
  }
  if (kind != '[' && kind != 'O') return 2;  // Alt and a key: not a key of the program
  // Parameter bytes, then the final character.
  int fields[2] = {-1, -1}, field = 0;
  size_t j = pos + 2;
  for (; j < input_.size() && input_[j] >= 0x20 && input_[j] <= 0x3F; ++j) {
    const char c = input_[j];
    if (c == ';') {
      ++field;
    } else if (c >= '0' && c <= '9' && field < 2) {
      fields[field] = std::min(std::max(fields[field], 0) * 10 + (c - '0'), 1000);
    }
  }
  if (j >= input_.size()) return flush ? left : 0;
  const char final = input_[j];
  if (kind == '[' && final == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (j + 1 >= input_.size()) return flush ? left : 0;
    const char f = input_[j + 1];
    if (f >= 'A' && f <= 'E') keys_.push_back(k::F1 + (f - 'A'));
    return j + 2 - pos;
  }
  const int number = fields[0] < 0 ? 1 : fields[0], modifier = fields[1] < 0 ? 1 : fields[1];
  if (const int key = escape_key(final, number, modifier)) keys_.push_back(key);
  return j + 1 - pos;
}

void TerminalConsole::decode_input(bool flush) {
  size_t i = 0;
  while (i < input_.size()) {
    const uint8_t b = static_cast<uint8_t>(input_[i]);
    if (b == 0x1B) {
      const size_t used = decode_escape(i, flush);
      if (used == 0) break;
      i += used;
    } else if (b >= 0x80) {
      uint32_t u;
      const int n = decode_utf8(&input_[i], input_.data() + input_.size(), u);
      if (n == 0 && !flush) break;
      if (n > 0) {
        const int c = cp437_from_unicode(u);
        if (c > 0) keys_.push_back(c);
      }
      i += n > 0 ? static_cast<size_t>(n) : 1;
    } else {
      if (b == 3) {
        request_break();  // Ctrl-C, as Ctrl-Break
      } else if (b == 0x7F) {
        keys_.push_back(k::BACKSPACE);
      } else if (b != 0) {
        keys_.push_back(b);
      }
      ++i;
    }
  }
  input_.erase(0, i);
}

bool TerminalConsole::key_waiting() {
  if (entered_ && input_open_) {
    pollfd p{in_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) read_input();
  }
  if (!input_.empty() && clock::now() - escape_since_ >= escape_timeout) decode_input(true);
  present_if_due();
  return !keys_.empty();
}

int TerminalConsole::read_key() {
  while (!key_waiting()) {
    if (!entered_ || break_requested() || (!input_open_ && input_.empty())) return k::ESCAPE;
    wait(-1);
  }
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalConsole::wait(int timeout_ms) {
  const auto start = clock::now();
  for (;;) {
    if (!input_.empty() && clock::now() - escape_since_ >= escape_timeout) decode_input(true);
    present_if_due();
    if (!keys_.empty() || break_requested()) return;
    int ms = entered_ ? pacer_.due_in(screen.changes) : -1;
    auto shorten = [&ms](clock::duration d) {
      const int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
      ms = ms < 0 ? std::max(left, 0) : std::min(ms, std::max(left, 0));
    };
    if (!input_.empty()) shorten(escape_since_ + escape_timeout - clock::now());
    if (timeout_ms >= 0) {
      const auto left = start + std::chrono::milliseconds(timeout_ms) - clock::now();
      if (left <= clock::duration::zero()) return;
      shorten(left);
    }
    pollfd p[2] = {{pipe_[0], POLLIN, 0}, {entered_ && input_open_ ? in_ : -1, POLLIN, 0}};
    const int r = poll(p, 2, ms);
    if (r < 0 && errno != EINTR) return;
    if (p[0].revents) {  // a wake (or a resize, which the caller's next look redraws)
      char drain[64];
      while (::read(pipe_[0], drain, sizeof drain) > 0) {
      }
      return;
    }
    if (p[1].revents) read_input();
  }
}

}  // namespace vdoc
