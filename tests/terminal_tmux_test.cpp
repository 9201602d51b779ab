// Text mode in a real terminal: the test program runs itself in a tmux pane
// as the drawing side, and reads back what the pane shows and which keys
// the drawing side got.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "display/video.h"
#include "platform/console.h"
#include "platform/terminal_console.h"
#include "screen/video_mode.h"
#include "serial/com.h"
#include "state/options.h"
#include "support/child_process.h"
#include "support/harness.h"
#include "support/tmux_session.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// When this variable is set, the test acts as the drawing side; its value is the path of the file
// for the keys.
constexpr char child_variable[] = "VDOC_TMUX_CHILD";

// The drawing side, in the pane: draws, then records every key in the file
// until Ctrl-C; 'p' shows page 1.
void drawing_side(const std::string& keys_file) {
  options = Options{};
  options.text_mode = 2;
  prepare_program();
  // Ctrl-C arrives as this flag and not as a key, and it ends the loop below.
  install_break_handlers(&serial_state.break_flag);
  TerminalConsole term;
  std::string error;
  if (!term.open(error)) {
    std::printf("no terminal: %s\n", error.c_str());
    return;
  }
  set_console(&term);
  enter_video();
  draw_text(0, 0, GREY, "vdoc text mode");
  draw_text(1, 0, YELLOW, "42.75\xF8" "C");
  draw_text(2, 0, LIGHT_RED, "\x18\x19\x1B\x1A");
  draw_text(3, 0, GREEN, "green");
  draw_text(3, 10, LIGHT_BLUE, "light blue");
  draw_text(3, 30, DARK_GREY, "dark grey");
  draw_text(3, 40, MAGENTA, "magenta");
  draw_text(3, 50, WHITE, "white");
  draw_text(4, 0, GREY, "\xC9\xCD\xBB\xB0\xDB");
  // Columns 70 to 79 take the ten digits; the letters A to F would fall outside.
  draw_text(24, 70, LIGHT_CYAN, "0123456789ABCDEF");  // cut at column 80
  draw_text(25, 0, GREY, "row 25 is not shown");
  set_write_page(1);
  draw_text(5, 0, LIGHT_BLUE, "help page");
  set_write_page(0);
  // Drawn last, as the word the other side waits for before it reads the pane.
  draw_text(6, 0, GREY, "ready");

  std::ofstream keys(keys_file);
  // The time limit ends the drawing side even if no Ctrl-C ever comes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!serial_state.break_flag.load() && std::chrono::steady_clock::now() < end) {
    if (!console().key_waiting()) {
      console().wait(200);
      continue;
    }
    const int key = console().read_key();
    keys << key << '\n' << std::flush;
    // The key is recorded before the page changes, so once the help page shows, p is already in
    // the file.
    if (key == 'p') set_display_page(1);
  }
  keys << "stop\n" << std::flush;
  // The display is left before anything is printed, so the message lands on the normal screen,
  // where the other side looks for it.
  leave_video();
  set_console(nullptr);
  std::printf("terminal restored\n");
  std::fflush(stdout);
  // Back in the terminal's own line mode: a typed line is echoed and read whole.
  std::string line;
  std::getline(std::cin, line);
  std::printf("got %s\n", line.c_str());
  std::fflush(stdout);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(TerminalInTmux, ShowsCellsInColourAndTakesKeys) {
  // The same test body serves both sides: the copy started in the pane finds the variable and only
  // draws.
  if (const char* keys_file = std::getenv(child_variable)) {
    drawing_side(keys_file);
    return;
  }
  // The process number keeps runs at the same time from sharing a file.
  const std::string keys_file = testing::TempDir() + "/vdoc_tmux_keys_" + std::to_string(getpid());
  std::filesystem::remove(keys_file);
  // The link is resolved here because /proc/self/exe means another program to whichever process
  // opens it later.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The full name, suite and test, is the filter that makes the copy in the pane run this test
  // alone.
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                           std::string(".") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  TmuxSession tmux;
  // A pane larger than 80 x 25, to see that nothing is drawn beyond.
  ASSERT_TRUE(tmux.start("env " + std::string(child_variable) + "=" + shell_quote(keys_file) + " " +
                             shell_quote(self) + " --gtest_filter=" + test,
                         100, 30));
  ASSERT_TRUE(tmux.wait_for("ready", 20000)) << tmux.capture();
  // The alternate screen is on and the cursor hidden while text mode runs.
  EXPECT_EQ(tmux.query("#{alternate_on} #{cursor_flag}"), "1 0");

  const PaneRows rows = parse_pane(tmux.capture(true));
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(pane_text(rows, 0, 0, 14), "vdoc text mode");
  EXPECT_EQ(pane_text(rows, 1, 0, 7), "42.75°C");
  EXPECT_EQ(pane_text(rows, 2, 0, 4), "↑↓←→");
  EXPECT_EQ(pane_text(rows, 4, 0, 5), "╔═╗░█");
  // Thirty columns are read, up to the pane's width of 100, so anything drawn beyond column 79
  // would show up here.
  EXPECT_EQ(pane_text(rows, 24, 70, 30), "0123456789");
  EXPECT_EQ(pane_text(rows, 25, 0, 30), "");
  EXPECT_EQ(tmux.capture().find("help page"), std::string::npos);  // page 1 is not shown
  struct ColourCase {
    int row, col;
    Colour colour;
  };
  // Row 1, column 5 is the degree sign, which must keep its colour although it is sent as two
  // bytes; row 24, column 79 is the last cell.
  const ColourCase colours[] = {{0, 0, GREY},      {1, 0, YELLOW},     {1, 5, YELLOW},     {2, 0, LIGHT_RED},
                                {3, 0, GREEN},     {3, 10, LIGHT_BLUE}, {3, 30, DARK_GREY}, {3, 40, MAGENTA},
                                {3, 50, WHITE},    {24, 79, LIGHT_CYAN}};
  for (const ColourCase& c : colours) {
    // A parsed row may be shorter than the column asked for, so its length is checked before the
    // cell is read.
    ASSERT_LT(static_cast<size_t>(c.col), rows[c.row].size()) << c.row << "," << c.col;
    EXPECT_EQ(rows[c.row][c.col].colour, c.colour) << "row " << c.row << " col " << c.col;
  }

  tmux.send_keys("Left Right Home End PageUp PageDown Up Down F1 F12 C-Left a Z Enter BSpace");
  tmux.send_keys("-l °");
  tmux.send_keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // Escape alone, not a sequence start
  tmux.send_keys("p");
  ASSERT_TRUE(tmux.wait_for("help page", 10000)) << tmux.capture();
  const PaneRows page1 = parse_pane(tmux.capture(true));
  EXPECT_EQ(tmux.capture().find("vdoc text mode"), std::string::npos);
  ASSERT_GE(page1[5].size(), 1u);
  EXPECT_EQ(page1[5][0].colour, LIGHT_BLUE);

  tmux.send_keys("C-c");
  ASSERT_TRUE(tmux.wait_for("terminal restored", 10000)) << tmux.capture();
  // One line for each of the 18 keys sent, in order: the degree sign is 248, its code page 437
  // code, Escape is 27 and p is 112. Ctrl-C leaves no number, only the closing stop.
  EXPECT_EQ(file_text(keys_file), "331\n333\n327\n335\n329\n337\n328\n336\n315\n390\n371\n97\n90\n13\n8\n248\n27\n112\nstop\n");
  // Back on the normal screen, with the cursor shown and line wrap on.
  EXPECT_EQ(tmux.query("#{alternate_on} #{cursor_flag} #{wrap_flag}"), "0 1 1");
  tmux.send_keys("-l hello");
  tmux.send_keys("Enter");
  // The first hello is the terminal's own echo, the second the program's answer; both appear only
  // if echo and line input are restored.
  EXPECT_TRUE(tmux.wait_for("hello\ngot hello\n", 10000)) << tmux.capture();
  std::filesystem::remove(keys_file);
}
