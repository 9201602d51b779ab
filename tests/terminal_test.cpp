// The terminal presenter's output and key decoding, and the terminal put
// back when the program dies.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "display/video.h"
#include "platform/terminal_console.h"
#include "screen/video_mode.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "support/child_process.h"
#include "support/harness.h"

using namespace vdoc;

namespace {

// Both settings are in place before prepare_program() runs, so the program is prepared with text
// mode already chosen, and default options keep one test's choices out of the next.
void start_text_screen() {
  options = Options{};
  run_switches.text_mode = 2;
  test::prepare_program();
}

}  // namespace

// The console gets -1 for both descriptors, so no terminal is involved: render_changes() hands
// back the bytes in a string, and each call is judged against what the call before it had already
// sent.
TEST(TerminalOutput, RedrawsOnlyWhatChanged) {
  start_text_screen();
  TerminalConsole term(-1, -1);
  draw_text(0, 0, GREY, "vdoc");
  // The literal is split because C is a hex digit: written together, \xF8C would be read as one
  // escape. 0xF8 is the degree sign in code page 437.
  draw_text(1, 2, YELLOW, "42.75\xF8" "C");
  std::string out;
  term.render_changes(out);
  // The first picture clears the terminal and writes every cell.
  EXPECT_EQ(out.rfind("\x1b[0;37;40m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("vdoc"), std::string::npos);
  // Escape positions count from 1 and draw_text() from 0. The text starts at row 1, column 2; its
  // six characters up to the degree sign fill columns 2 to 7, so C, in column 8, is placed with
  // 2;9.
  EXPECT_NE(out.find("\x1b[0;93;40m42.75\xC2\xB0\x1b[2;9HC"), std::string::npos);

  out.clear();
  term.render_changes(out);
  EXPECT_EQ(out, "");

  // Codes 0x18, 0x19 and 0x1B are arrows in code page 437 but control codes to a terminal, 0x1B
  // being ESC itself, so they must go out as UTF-8 arrows. Row 24, column 79 is the last cell,
  // addressed as 25;80.
  draw_text(2, 4, LIGHT_RED, "\x18");
  draw_text(2, 5, LIGHT_RED, "\x19");
  draw_text(24, 79, GREEN, "\x1B");
  out.clear();
  term.render_changes(out);
  // After a non-ASCII character the next cell is placed afresh, in case the
  // terminal shows it wider.
  EXPECT_EQ(out, "\x1b[3;5H\x1b[0;91;40m\xE2\x86\x91\x1b[3;6H\xE2\x86\x93\x1b[25;80H\x1b[0;32;40m\xE2\x86\x90");

  // Writing the same text again changes nothing on the terminal.
  draw_text(0, 0, GREY, "vdoc");
  out.clear();
  term.render_changes(out);
  EXPECT_EQ(out, "");

  // The page shown: only the cells that differ between the pages.
  set_write_page(1);
  // Page 1 gets the same word in the same place, so the switch need not send it again. The
  // temperature stands on page 0 only, from row 1, column 2, and must be blanked from 2;3 on.
  draw_text(0, 0, GREY, "vdoc");
  set_display_page(1);
  out.clear();
  term.render_changes(out);
  EXPECT_EQ(out.find("vdoc"), std::string::npos);
  EXPECT_NE(out.find("\x1b[2;3H\x1b[0;37;40m      "), std::string::npos);
}

TEST(TerminalOutput, EveryPcColourAndNoControlBytes) {
  start_text_screen();
  TerminalConsole term(-1, -1);
  std::string out;
  term.render_changes(out);
  // The PC and the terminal number colours with red and blue swapped: PC blue is 1 and becomes 34,
  // PC red is 4 and becomes 31. Colours 8 to 15 take the bright codes from 90 up.
  const char* expected[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                              "90", "94", "92", "96", "91", "95", "93", "97"};
  // The glyph changes along with the colour, and the whole output is compared, so any other cell
  // sent by mistake fails too. The full first picture was taken out of the way above.
  for (int c = 0; c < 16; ++c) {
    const char glyph[2] = {static_cast<char>('A' + c), 0};
    draw_text(0, 0, static_cast<uint8_t>(c), glyph);
    out.clear();
    term.render_changes(out);
    EXPECT_EQ(out, std::string("\x1b[1;1H\x1b[0;") + expected[c] + ";40m" + glyph) << "colour " << c;
  }

  // Every glyph, and only the escape sequences use control bytes.
  char all[256];
  // Code 0 is left out because it ends a string. Each row starts 64 codes after the last and is
  // cut at 80 columns: the rows show 1 to 80, 65 to 144, 129 to 208 and 193 to 255, so the overlap
  // leaves no code out.
  for (int i = 0; i < 255; ++i) all[i] = static_cast<char>(i + 1);
  all[255] = 0;
  for (int row = 0; row < 4; ++row) draw_text(20 + row, 0, GREY, all + row * 64);
  out.clear();
  term.render_changes(out);
  for (size_t i = 0; i < out.size(); ++i) {
    // Without the unsigned cast the UTF-8 bytes from 0x80 up could be negative and would then
    // count as control bytes.
    const unsigned char b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) continue;
    ASSERT_FALSE(b < 0x20 || b == 0x7F) << "byte " << int(b) << " at " << i;
  }
}

// The console writes to the slave side of a pseudo-terminal, and the test reads the master side as
// the terminal would.
TEST(TerminalOutput, ABurstOfDrawingIsShownOnceNotPerCell) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  setenv("TERM", "xterm", 1);
  start_text_screen();
  TerminalConsole term(slave, slave);
  std::string error;
  ASSERT_TRUE(term.open(error)) << error;
  set_console(&term);
  enter_video();
  for (int i = 0; i < 200; ++i) {
    draw_text(0, 0, GREY, i % 2 ? "b" : "a");
    term.key_waiting();  // what the main loop calls between packets
  }
  term.wait(200);  // the last state is shown before long
  std::string out;
  char buf[4096];
  // Reading ends once 100 ms pass with nothing more to read.
  for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 100) > 0;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  size_t presents = 0;
  // A redraw of the top left cell begins by placing the cursor at 1;1, so these sequences count
  // how often the cell was sent.
  for (size_t at = out.find("\x1b[1;1H"); at != std::string::npos; at = out.find("\x1b[1;1H", at + 1)) ++presents;
  EXPECT_GE(presents, 2u);
  EXPECT_LE(presents, 10u) << "the cell was sent " << presents << " times for 200 changes";
  // The last pass has i = 199, which is odd and draws b; the final state must not be lost when
  // redraws are merged.
  EXPECT_EQ(out.back(), 'b');
  // The display is left while the console is still registered, and the pointer is cleared before
  // term goes out of scope.
  leave_video();
  set_console(nullptr);
  close(slave);
  close(master);
}

TEST(TerminalKeys, EscapeSequencesBecomePcKeyCodes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
  };
  // Extended keys are 256 plus the PC scan code: Left is 256 + 75 = 331. Shift with F1 gives plain
  // F1, 315, while Ctrl with an arrow has a code of its own.
  const Case cases[] = {
      {"letters", "aZ?", {'a', 'Z', '?'}},
      {"enter, backspace, tab", "\r\x7f\x08\t", {13, 8, 8, 9}},
      {"arrows", "\x1b[D\x1b[C\x1b[A\x1b[B", {331, 333, 328, 336}},
      {"arrows, application mode", "\x1bOD\x1bOC", {331, 333}},
      {"home and end", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH", {327, 335, 327, 335, 327, 335, 327}},
      {"page keys", "\x1b[5~\x1b[6~", {329, 337}},
      {"insert and delete", "\x1b[2~\x1b[3~", {338, 339}},
      {"function keys", "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[24~\x1b[[A\x1b[1;2P", {315, 318, 319, 324, 390, 315, 315}},
      {"with Ctrl", "\x1b[1;5D\x1b[1;5C\x1b[5;5~\x1b[6;5~\x1b[1;5H", {371, 372, 388, 374, 375}},
      {"code page 437 from UTF-8", "\xC2\xB0\xC3\xA9\xE2\x96\x88", {0xF8, 0x82, 0xDB}},
      {"not in code page 437", "\xE2\x82\xAC" "b", {'b'}},
      {"Alt and a key is no key", "\x1bxq", {'q'}},
      {"escape before a sequence", "\x1b\x1b[A", {27, 328}},
      {"unknown sequences are dropped", "\x1b[99~\x1b[?1;2cx", {'x'}},
  };
  for (const Case& c : cases) {
    TerminalConsole term(-1, -1);
    term.take_input(c.bytes.data(), c.bytes.size());
    // Reading goes on until no key waits, so a surplus key fails the comparison as a missing one
    // does.
    std::vector<int> keys;
    while (term.key_waiting()) keys.push_back(term.read_key());
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(TerminalKeys, SplitSequencesAndTheLoneEscape) {
  TerminalConsole term(-1, -1);
  // An unfinished sequence must be held back, not given out as Escape and a bracket; the rest
  // completes it to Page Down.
  term.take_input("\x1b[", 2);
  EXPECT_FALSE(term.key_waiting());
  term.take_input("6~", 2);
  ASSERT_TRUE(term.key_waiting());
  EXPECT_TRUE(term.key_waiting());  // still there
  EXPECT_EQ(term.read_key(), 337);

  // A lone ESC is the Escape key once no sequence follows it.
  term.take_input("\x1b", 1);
  EXPECT_FALSE(term.key_waiting());
  // On arrival a lone ESC cannot be told from the start of a sequence, so only time passing turns
  // it into a key.
  term.wait(2000);
  ASSERT_TRUE(term.key_waiting());
  EXPECT_EQ(term.read_key(), 27);

  // A character split between reads.
  term.take_input("\xC2", 1);
  EXPECT_FALSE(term.key_waiting());
  term.take_input("\xB0", 1);
  ASSERT_TRUE(term.key_waiting());
  EXPECT_EQ(term.read_key(), 0xF8);
}

TEST(TerminalKeys, CtrlCAsksToStop) {
  std::atomic<bool> stop{false};
  install_break_handlers(&stop);
  TerminalConsole term(-1, -1);
  // Ctrl-C sets the flag given to install_break_handlers() and is not queued as a key.
  term.take_input("\x03", 1);
  EXPECT_TRUE(stop.load());
  EXPECT_FALSE(term.key_waiting());
}

// The program dies (or exits without leaving the display) while the
// terminal is in text mode: the terminal's settings and screen come back.
TEST(TerminalRestore, AfterACrashOrAnExit) {
  struct Case {
    const char* name;
    void (*end)();
    int signal;  // 0: exits with status 3
  };
  const Case cases[] = {
      {"segmentation fault", [] { raise(SIGSEGV); }, SIGSEGV},
      {"abort", [] { std::abort(); }, SIGABRT},
      {"exit", [] { std::exit(3); }, 0},
      {"hang-up", [] { raise(SIGHUP); }, SIGHUP},
  };
  for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    if (c.signal == SIGSEGV) continue;  // the address sanitizer owns that signal
#endif
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The settings are taken before the child touches the terminal, to compare with those it
    // leaves behind.
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    test::ChildProcess child;
    const bool started = child.start(
        [&] {
          rlimit no_core{0, 0};
          setrlimit(RLIMIT_CORE, &no_core);
          close(master);
          start_text_screen();
          // Nothing deletes this console, so no destructor puts the terminal back: the signal or
          // exit path has to do it.
          TerminalConsole* term = new TerminalConsole();
          std::string error;
          if (!term->open(error)) _exit(100);
          set_console(term);
          enter_video();
          // Text still buffered in stdout would be written by exit(), possibly behind the restore
          // sequence, which must come last.
          std::fflush(stdout);
          draw_text(0, 0, YELLOW, "about to end");
          // The child ends at once, so the text is sent now and not left for a later wait.
          term->present();
          c.end();
          // Reached only if the case's end returns; _exit() runs no exit handlers, and 101 matches
          // no expected result.
          _exit(101);
        },
        {.env = {"TERM=xterm"}, .terminal = slave, .timeout_ms = 20000});
    // With the parent's copy closed, reading the master can end when the child is gone.
    close(slave);
    ASSERT_TRUE(started) << c.name;
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the child has gone and closed its side
      out.append(buf, static_cast<size_t>(n));
    }
    const test::RunResult r = child.finish();
    EXPECT_FALSE(r.timed_out) << c.name;
    // The restoring must not swallow the signal: the child still has to die of the one it got.
    EXPECT_EQ(r.signal, c.signal) << c.name;
    if (!c.signal) {
      EXPECT_EQ(r.status, 3) << c.name;
    }
    EXPECT_NE(out.find("about to end"), std::string::npos) << c.name;
    // Resets the colours, turns line wrap on, shows the cursor and leaves the alternate screen.
    const std::string restore = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
    // Checked first because the subtraction below would wrap around for shorter output.
    ASSERT_GE(out.size(), restore.size()) << c.name;
    EXPECT_EQ(out.substr(out.size() - restore.size()), restore) << c.name;
    // The settings, read through a new opening of the terminal.
    const int again = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(again, 0) << c.name;
    termios after{};
    ASSERT_EQ(tcgetattr(again, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.name;
    close(again);
    close(master);
  }
}
