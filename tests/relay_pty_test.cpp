// The relay's pseudo-terminal across restarts and users: vdoc killed with
// SIGKILL comes back on the same link (also while a reader holds the old
// terminal), and the terminal's group and mode let another user's program
// (gpsd runs as its own user) open it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"

using namespace vdoc::test;

namespace {

std::string link_target(const std::string& path) {
  std::error_code ec;
  return std::filesystem::read_symlink(path, ec).string();
}

// vdoc on its simulator relaying to the pseudo-terminal setting; false when
// it did not say that it relays.
bool start_relay(ChildProcess& vdoc, const std::string& dir, const std::string& setting) {
  return vdoc.start(vdoc_command({"/y=sim", "/r=pty:" + setting}), {.dir = dir, .timeout_ms = 60000}) &&
         vdoc.wait_for_output("Relaying the receiver's bytes on", 20000);
}

}  // namespace

TEST(RelayPty, ComesBackOnItsLinkAfterBeingKilled) {
  for (const bool reader_holds_old_terminal : {false, true}) {
    const std::string dir = empty_test_folder("relay_pty_kill");
    const std::string link = dir + "/gps";
    int held = -1;
    for (int run = 0; run < 3; ++run) {
      ChildProcess vdoc;
      ASSERT_TRUE(start_relay(vdoc, dir, link)) << "run " << run << ", reader " << reader_holds_old_terminal << ":\n"
                                                << vdoc.output();
      const std::string slave = link_target(link);
      EXPECT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;
      if (reader_holds_old_terminal) {
        if (held >= 0) close(held);
        held = open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(held, 0);
      }
      // No chance to remove its link.
      vdoc.stop(SIGKILL);
      EXPECT_EQ(link_target(link), slave) << "the killed run's link stays behind";
    }
    if (held >= 0) close(held);
  }
}

// After a kill the kernel may give the dead terminal's number to another
// program before vdoc comes back: the link then points at a live terminal
// that is not vdoc's, and only the free lock beside it tells it is stale.
// A second vdoc on a link that one serves is refused.
TEST(RelayPty, ComesBackWhenItsOldNumberWasTakenAndRefusesASecondRun) {
  const std::string dir = empty_test_folder("relay_pty_reused");
  const std::string link = dir + "/gps";
  {
    ChildProcess vdoc;
    ASSERT_TRUE(start_relay(vdoc, dir, link)) << vdoc.output();
    vdoc.stop(SIGKILL);
  }
  const int other = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);  // another program's terminal
  ASSERT_GE(other, 0);
  ASSERT_EQ(grantpt(other), 0);
  ASSERT_EQ(unlockpt(other), 0);
  const std::string others_slave = ptsname(other);
  std::filesystem::remove(link);
  std::filesystem::create_symlink(others_slave, link);  // as if the number came back to it

  ChildProcess vdoc;
  ASSERT_TRUE(start_relay(vdoc, dir, link)) << vdoc.output();
  EXPECT_NE(link_target(link), others_slave);
  ChildProcess second;
  ASSERT_TRUE(second.start(vdoc_command({"/y=sim", "/r=pty:" + link}), {.dir = dir, .timeout_ms = 60000}));
  const RunResult refused = second.finish();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("is served by another vdoc"), std::string::npos) << refused.output;
  EXPECT_NE(link_target(link), others_slave) << "the first run's link stays";
  vdoc.stop(SIGTERM);
  close(other);

  // A link made by another program, with no lock of ours beside it, is left alone.
  std::filesystem::remove(dir + "/gps.lock");
  std::filesystem::remove(link);
  const int theirs = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(grantpt(theirs), 0);
  ASSERT_EQ(unlockpt(theirs), 0);
  std::filesystem::create_symlink(ptsname(theirs), link);
  ChildProcess third;
  ASSERT_TRUE(third.start(vdoc_command({"/y=sim", "/r=pty:" + link}), {.dir = dir, .timeout_ms = 60000}));
  const RunResult left = third.finish();
  EXPECT_EQ(left.status, 1);
  EXPECT_NE(left.output.find("another program's?"), std::string::npos) << left.output;
  close(theirs);
}

TEST(RelayPty, TheTerminalHasTheGroupAndModeAsked) {
  const int nobody = unprivileged_uid();
  if (geteuid() != 0 || nobody < 0) GTEST_SKIP() << "needs root and the user nobody";
  const std::string dir = empty_test_folder("relay_pty_access");
  chmod(dir.c_str(), 0755);
  const std::string link = dir + "/gps";
  // Another user opens it as gpsd, which drops to its own user, would.
  const auto other_user_opens = [&] {
    return run_program({"sh", "-c", "exec 3<>\"$0\"", link}, {.timeout_ms = 10000, .uid = nobody}).status == 0;
  };
  struct Case {
    const char* settings;
    const char* group;  // expected group
    mode_t mode;
    bool other_user_in_group_opens;
  };
  // nobody's own group is nogroup.
  for (const Case& c : {Case{":group=nogroup:mode=0660", "nogroup", 0660, true},
                        Case{":mode=0640:group=nogroup", "nogroup", 0640, false},
                        Case{"", "dialout", 0660, false}}) {
    ChildProcess vdoc;
    ASSERT_TRUE(start_relay(vdoc, dir, link + c.settings)) << c.settings << "\n" << vdoc.output();
    struct stat st {};
    ASSERT_EQ(stat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.settings;
    const RunResult g = run_program({"stat", "-L", "-c", "%G", link}, {.timeout_ms = 10000});
    EXPECT_EQ(g.output, std::string(c.group) + "\n") << c.settings;
    EXPECT_EQ(other_user_opens(), c.other_user_in_group_opens) << c.settings;
    EXPECT_EQ(vdoc.stop(SIGTERM).status, 0) << vdoc.output();
  }
  // A group that cannot be had stops start-up; so does a mode that is not one.
  const RunResult no_group = run_vdoc({"/y=sim", "/b=2", "/r=pty:" + link + ":group=no-such-group-here"}, {.dir = dir});
  EXPECT_EQ(no_group.status, 1);
  EXPECT_NE(no_group.output.find("*** ERROR: Cannot start the relay: no group no-such-group-here"), std::string::npos)
      << no_group.output;
  for (const char* mode : {":mode=0777", ":mode=0400", ":mode=rw", ":group="}) {
    const RunResult r = run_vdoc({"/y=sim", "/b=2", "/r=pty:" + link + mode}, {.dir = dir});
    EXPECT_NE(r.output.find("Invalid command line option: /r=pty:" + link + mode + ": "), std::string::npos)
        << mode << "\n" << r.output;
  }
}
