/*
 * Drives a tmux server of its own by running one tmux command per call, and turns a captured pane
 * into coloured cells. The socket name and configuration file made in the constructor go with
 * every command, which keeps a session apart from the user's tmux and from other sessions. start
 * comes first; after that wait_for and wait_query poll until the program has drawn or changed
 * state, send_keys types, and parse_pane reads the result of capture(true).
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/child_process.h"

namespace vdoc::test {

namespace {
// The terminal's colour order (red first) to the PC's (blue first).
constexpr int pc_from_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

// Inside single quotes the shell takes everything literally but the quote itself, so that one
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TmuxSession::TmuxSession() {
  static std::atomic<int> count{0};
  // The process id separates test programs running side by side, the counter the sessions within
  // one of them.
  socket_ = "vdoc-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
  config_ = std::filesystem::temp_directory_path().string() + "/" + socket_ + ".conf";
  // No status line: the pane is the whole window. The pane stays when its
  // program ends, so the test can look at what it left.
  std::ofstream(config_) << "set -g status off\nset -g remain-on-exit on\n";
}

TmuxSession::~TmuxSession() {
  // Only a running server can tell its socket path, so this comes before kill-server. The check
  // below keeps an empty or unrelated answer from being removed as a file.
  const std::string socket_path = query("#{socket_path}");
  tmux({"kill-server"});
  if (socket_path.find(socket_) != std::string::npos) std::remove(socket_path.c_str());
  std::remove(config_.c_str());
}

std::string TmuxSession::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"tmux", "-u", "-L", socket_, "-f", config_};
  argv.insert(argv.end(), args.begin(), args.end());
  // tmux's complaints (no server yet, no such pane) mean nothing to the tests.
  return run_program(argv, {.error_file = "/dev/null", .timeout_ms = 15000}).output;
}

// Does not go through tmux(), which drops the exit status needed here. The session is detached, so
// its size comes from -x and -y and not from a client's terminal.
bool TmuxSession::start(const std::string& command, int cols, int rows) {
  return run_program({"tmux", "-u", "-L", socket_, "-f", config_, "new-session", "-d", "-x", std::to_string(cols),
                      "-y", std::to_string(rows), command},
                     {.timeout_ms = 15000})
             .status == 0;
}

std::string TmuxSession::capture(bool escapes) {
  return tmux(escapes ? std::vector<std::string>{"capture-pane", "-p", "-e"} : std::vector<std::string>{"capture-pane", "-p"});
}

// Searches the capture without escapes, where colour changes cannot split the text. Rows are
// separated by line feeds, so text must fit within one row. The pane is looked at once even with a
// timeout of 0.
bool TmuxSession::wait_for(const std::string& text, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (capture().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void TmuxSession::send_keys(const std::string& keys) {
  std::vector<std::string> args = words(keys);
  args.insert(args.begin(), "send-keys");
  tmux(args);
}

std::string TmuxSession::query(const std::string& format) {
  std::string out = tmux({"display-message", "-p", format});
  // tmux ends its answer with a line feed, which would spoil the exact comparison in wait_query.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxSession::wait_query(const std::string& format, const std::string& expected, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (query(format) != expected) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

PaneRows parse_pane(const std::string& capture) {
  PaneRows rows(1);
  // The colour in force carries over line ends until a sequence changes it.
  int colour = -1;
  for (size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t j = i + 2;
      // Starting with one 0 makes ESC[m the same as ESC[0m, a reset; ESC[1;31m gives 1 and 31.
      std::vector<int> params{0};
      for (; j < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[j])) || capture[j] == ';'); ++j)
        if (capture[j] == ';') {
          params.push_back(0);
        } else {
          params.back() = params.back() * 10 + (capture[j] - '0');
        }
      // Sequences with another final byte are skipped without effect.
      if (j < capture.size() && capture[j] == 'm') {
        for (size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0 || p == 39) colour = -1;
          // 31, the terminal's red, becomes PC colour 4; its bright form 91 becomes 12.
          if (p >= 30 && p <= 37) colour = pc_from_ansi[p - 30];
          if (p >= 90 && p <= 97) colour = 8 + pc_from_ansi[p - 90];
          // Steps over the colour's own numbers: in 38;5;31 the 31 is a palette index and must not
          // be read as red. The current colour stays as it was.
          if ((p == 38 || p == 48) && k + 1 < params.size()) k += params[k + 1] == 5 ? 2 : 4;  // 256 or RGB colours
        }
      }
      i = j + 1;
    } else {
      // The first byte of a UTF-8 character gives its length, so "°" (C2 B0) is one cell of two
      // bytes. Columns match the screen as long as characters are one cell wide.
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      rows.back().push_back(PaneCell{capture.substr(i, len), colour});
      i += len;
    }
  }
  return rows;
}

// n counts cells, not bytes. A row outside the pane gives an empty text; col must not be negative.
std::string pane_text(const PaneRows& rows, int row, int col, int n) {
  std::string text;
  if (row < 0 || row >= static_cast<int>(rows.size())) return text;
  for (int c = col; c < col + n && c < static_cast<int>(rows[row].size()); ++c) text += rows[row][c].text;
  return text;
}

}  // namespace vdoc::test
