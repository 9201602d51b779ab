// A private tmux server running one command in a pane of a given size, for
// tests of what a program shows in a real terminal: the pane's cells with
// their colours, keys typed into it, and the pane's state after the
// program has ended (the pane stays).
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

struct PaneCell {
  std::string text;  // the character, UTF-8
  int colour = -1;   // PC colour number of the foreground; -1 the default
};
using PaneRows = std::vector<std::vector<PaneCell>>;

class TmuxSession {
 public:
  TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession();  // stops the server

  // Runs the shell command line in a new pane of the size.
  bool start(const std::string& command, int cols, int rows);
  // The pane's text, with colour sequences when escapes is set.
  std::string capture(bool escapes = false);
  // Waits until the pane shows text; false after timeout_ms.
  bool wait_for(const std::string& text, int timeout_ms);
  // tmux send-keys arguments split at blanks, for example "Left PageDown"
  // or "-l °".
  void send_keys(const std::string& keys);
  // A tmux format about the pane, for example "#{alternate_on}".
  std::string query(const std::string& format);
  // Waits until query(format) gives expected; false after timeout_ms.
  bool wait_query(const std::string& format, const std::string& expected, int timeout_ms);

 private:
  std::string tmux(const std::vector<std::string>& args);
  std::string socket_, config_;
};

// The cells of a capture made with escapes.
PaneRows parse_pane(const std::string& capture);
// The text of cells [col, col + n) of a row, or less where the row ends.
std::string pane_text(const PaneRows& rows, int row, int col, int n);

// A shell word for s.
std::string shell_quote(const std::string& s);

}  // namespace vdoc::test
