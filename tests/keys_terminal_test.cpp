// The real program in text mode in a real terminal: keys typed into it and
// the screen read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/tmux_session.h"
#include "support/tsip_bytes.h"

using namespace vdoc::test;

TEST(KeysInTheTerminal, HelpPromptAndEscapeInTextMode) {
  const std::string dir = testing::TempDir() + "/vdoc_keys_terminal";
  std::filesystem::create_directories(dir);
  TmuxSession tmux;
  // A recorded receiver replayed at line speed: the panels fill as it goes.
  ASSERT_TRUE(tmux.start("cd " + shell_quote(dir) + " && " + shell_quote(vdoc_binary()) + " /t " +
                             shell_quote("/y=" + capture_path("python-tsip-thunderbolt.bin")) +
                             "; echo exit status $?",
                         80, 25));
  ASSERT_TRUE(tmux.wait_for("20 Jun 2015", 20000)) << tmux.capture();

  tmux.send_keys("Space");  // a key without a command shows the help page
  ASSERT_TRUE(tmux.wait_for("Press any key to continue...", 10000)) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Vellacor's Disciplined Oscillator Controller Program.  Rev 0.05 - 27 Jan 2009"),
            std::string::npos);
  EXPECT_NE(tmux.capture().find("a - toggle Adev/oadev mode"), std::string::npos);

  tmux.send_keys("x");  // closes the help: the status page is back
  ASSERT_TRUE(tmux.wait_for("20 Jun 2015", 10000)) << tmux.capture();

  tmux.send_keys("w");  // a receiver command asks first
  ASSERT_TRUE(tmux.wait_for("This will Warm reset and self-test the unit", 10000)) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Press 'w' again if you are sure..."), std::string::npos);
  tmux.send_keys("Escape");  // closes the prompt, does not leave
  ASSERT_TRUE(tmux.wait_for("20 Jun 2015", 10000)) << tmux.capture();

  tmux.send_keys("Escape");  // now it leaves, in order
  ASSERT_TRUE(tmux.wait_for(" bad packets\nexit status 0\n", 15000)) << tmux.capture();
}
