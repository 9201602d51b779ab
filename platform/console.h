// The display and keyboard the program runs with: an SDL window, the
// terminal, or none (off-screen). All calls come from the program thread,
// except wake(), which any thread or a signal handler may call.
#pragma once
#include <atomic>

namespace vdoc {

class Console {
 public:
  virtual ~Console() = default;
  // Takes over the display (window opened, terminal set up).
  virtual bool enter() { return true; }
  // Gives the display back; safe to call more than once.
  virtual void leave() {}
  // True when a key is waiting; the key stays waiting.
  virtual bool key_waiting() = 0;
  // Waits for a key and returns it: 1 to 255, or 256 + PC scan code.
  virtual int read_key() = 0;
  // Blocks until a key arrives, wake() is called or timeout_ms passes
  // (-1: no timeout). Presents the screen when it changed.
  virtual void wait(int timeout_ms) = 0;
  // Ends a wait() in progress or the next one; async-signal-safe.
  virtual void wake() = 0;
  // Shows the screen model now if it changed since the last time.
  virtual void present() {}
  virtual void bell() {}
};

// The console in use; never null (off-screen until another is installed).
Console& console();
void set_console(Console* c);

// SIGINT, SIGTERM, SIGQUIT and a terminal's SIGHUP set *flag and wake the
// console. Without a controlling terminal (a service) SIGHUP sets *reopen
// instead (logrotate's signal to let go of the log); with a terminal and
// SIGHUP ignored when the program started (nohup), it stays ignored.
void install_break_handlers(std::atomic<bool>* flag, std::atomic<bool>* reopen = nullptr);
// The signal that ended the run, 0 when none did.
int break_signal();

// A reader that went away (a FIFO, a pipe on standard output) or a file
// grown to the size limit makes the write fail (EPIPE, EFBIG), counted like
// any write error, instead of killing the program with the terminal raw.
void ignore_write_signals();
// Back to the start: the off-screen console with no wake-up left pending, no
// break flag, and the default actions for the signals the two calls above
// take over.
void reset_console();

// What Ctrl-C in the window or the terminal, and closing the window, do:
// the same as SIGINT. Async-signal-safe.
void request_break();
bool break_requested();

}  // namespace vdoc
