// Which display the vdoc program uses: the window when there is a display,
// the terminal when there is none, off-screen when there is neither; and
// each way of ending the run from it; without the window's libraries, the
// same as without a display.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/child_process.h"
#include "support/tmux_session.h"
#include "support/tsip_bytes.h"
#include "support/xvfb_server.h"

using namespace vdoc::test;

namespace {

std::string capture_file() { return capture_path("python-tsip-thunderbolt.bin"); }

const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

}  // namespace

TEST(ConsoleChoice, ClosingTheWindowEndsTheRunInOrder) {
  XvfbServer x;
  std::string error;
  ASSERT_TRUE(x.start(error)) << error;
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + capture_file()})));
  std::string id = xwin("find vdoc 15000");
  ASSERT_FALSE(id.empty()) << vdoc.output();
  xwin("close " + id.substr(0, id.size() - 1));
  EXPECT_EQ(vdoc.finish().status, 0) << vdoc.output();
  EXPECT_NE(vdoc.output().find(" bad packets\n"), std::string::npos) << vdoc.output();
  EXPECT_EQ(vdoc.output().find("vdoc:"), std::string::npos) << vdoc.output();
}

TEST(ConsoleChoice, WithoutDisplayOrTerminalItRunsOffScreen) {
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + capture_file()}), {.env = no_display}));
  ASSERT_TRUE(vdoc.wait_for_output("running without a display\n", 15000)) << vdoc.output();
  EXPECT_NE(vdoc.output().find("vdoc: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)"),
            std::string::npos)
      << vdoc.output();
  EXPECT_NE(vdoc.output().find("vdoc: no terminal (standard input is not a terminal)"), std::string::npos);
  // It keeps running until it is told to stop.
  EXPECT_FALSE(vdoc.wait(500));
  EXPECT_EQ(vdoc.stop(SIGTERM).status, 0) << vdoc.output();
  EXPECT_NE(vdoc.output().find(" bad packets\n"), std::string::npos) << vdoc.output();
}

TEST(ConsoleChoice, WithoutDisplayItShowsTextModeInTheTerminal) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + shell_quote(vdoc_binary()) +
                             " " + shell_quote("/y=" + capture_file()) + "; echo exit status $?",
                         100, 30));
  ASSERT_TRUE(tmux.wait_query("#{alternate_on}", "1", 15000)) << tmux.capture();
  tmux.send_keys("C-c");
  ASSERT_TRUE(tmux.wait_for(" bad packets\nexit status 0\n", 15000)) << tmux.capture();
  EXPECT_NE(tmux.capture().find("vdoc: no display could be opened"), std::string::npos) << tmux.capture();
  EXPECT_EQ(tmux.query("#{alternate_on}"), "0");
}

// SDL is opened only when the window opens: a machine where it cannot be
// loaded still runs the batch, and on a display falls back as without one,
// naming what the loader said.
TEST(ConsoleChoice, WithoutALoadableSdlBatchRunsAndADisplayRunFallsBack) {
  const std::string stub_dir = std::filesystem::current_path().string() + "/stub";
  std::filesystem::create_directory(stub_dir);
  std::ofstream(stub_dir + "/libSDL2-2.0.so.0") << "not a library\n";
  const std::vector<std::string> broken_sdl = {"LD_LIBRARY_PATH=" + stub_dir};

  const RunResult batch = run_vdoc({"/y=" + capture_file(), "/b", "/l"}, {.env = broken_sdl});
  EXPECT_EQ(batch.status, 0) << batch.output;
  EXPECT_NE(batch.output.find(" bad packets\n"), std::string::npos) << batch.output;

  XvfbServer x;
  std::string error;
  ASSERT_TRUE(x.start(error)) << error;
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + capture_file()}), {.env = broken_sdl}));
  ASSERT_TRUE(vdoc.wait_for_output("running without a display\n", 15000)) << vdoc.output();
  EXPECT_NE(vdoc.output().find("vdoc: no display could be opened (" + stub_dir + "/libSDL2-2.0.so.0: "),
            std::string::npos)
      << vdoc.output();
  EXPECT_EQ(vdoc.stop(SIGTERM).status, 0) << vdoc.output();
}
