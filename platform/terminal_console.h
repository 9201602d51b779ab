// Text mode in the terminal: the 80 x 25 cells of page display_page, code
// page 437 shown as UTF-8, the PC colours as the terminal's 16 colours on
// black. Only cells that changed are redrawn. Keys come from the terminal's
// input, escape sequences decoded to the PC's extended codes; Ctrl-C asks
// the program to stop. The terminal is restored when the program leaves,
// exits, or dies of a fatal signal.
#pragma once
#include <chrono>
#include <deque>
#include <string>

#include "display/video.h"
#include "platform/console.h"
#include "platform/present_pacer.h"

namespace vdoc {

class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(int in_fd = 0, int out_fd = 1);
  ~TerminalConsole() override;
  // Checks that input and output are a terminal; false with the reason.
  bool open(std::string& error);
  bool enter() override;
  void leave() override;
  bool key_waiting() override;
  int read_key() override;
  void wait(int timeout_ms) override;
  void wake() override;
  void present() override;
  void bell() override;

  // Appends the bytes that bring the terminal from what it shows to the
  // model's display page, and takes them as shown.
  void render_changes(std::string& out);
  // Takes terminal input bytes as if they had been read.
  void take_input(const char* bytes, size_t n);

 private:
  using clock = std::chrono::steady_clock;
  void read_input();
  void decode_input(bool flush_escape);
  size_t decode_escape(size_t pos, bool flush_escape);
  void present_if_due();
  void write_out(const std::string& bytes);

  int in_, out_;
  int pipe_[2] = {-1, -1};
  bool entered_ = false;
  bool input_open_ = true;
  int rows_ = TEXT_MODE_ROWS, cols_ = TEXT_MODE_COLS;  // the terminal's size
  Cell shown_[TEXT_MODE_ROWS][TEXT_MODE_COLS];
  bool shown_valid_ = false;         // false: the next render redraws every cell
  std::string input_;                // bytes read, not yet whole keys
  clock::time_point escape_since_;   // when input_ began with a lone ESC
  std::deque<int> keys_;
  PresentPacer pacer_;
};

}  // namespace vdoc
