// A serial device that cannot be used stops start-up with a line naming the
// device and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>

#include <csignal>
#include <filesystem>

#include "platform/device_access.h"
#include "platform/tty_device.h"
#include "support/child_process.h"
#include "support/pty_pair.h"

using namespace vdoc;
using namespace vdoc::test;

// Start-up failures are provoked with real devices and files, and the text the user would see is
// checked. Two tests run vdoc with bad arguments and expect exit status 1 plus an exact piece of
// its output. The permission test instead calls TtyDevice::open() in a child process, which can
// run under another user id, and gets the reason back through the child's output.
TEST(SerialErrors, UnusablePortsStopStartUpNamingDeviceAndReason) {
  struct Case {
    std::vector<std::string> args;
    // An entry ending in a newline pins the whole line; the first one stops early and leaves the
    // rest of its line unchecked.
    std::string line;  // the line after the error, from its start
  };
  const Case cases[] = {
      {{"/y=/dev/ttyUSB-vdoc-missing"}, "/dev/ttyUSB-vdoc-missing: no such file (is the receiver's serial adapter"},
      {{"/y=/nonexist.bin"}, "/nonexist.bin: no such file\n"},
      {{"/y=/dev/null"}, "/dev/null: not a serial device\n"},
      {{"/5"}, "COM port 5 does not exist: use 1 to 4, or /y=PATH to name a serial device.\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_vdoc(c.args);
    EXPECT_EQ(r.status, 1) << c.line;
    // Joining the two strings requires the reason to follow the error line directly, with nothing
    // printed between them.
    EXPECT_NE(r.output.find("*** ERROR: No serial port found.\n" + c.line), std::string::npos) << r.output;
  }
}

TEST(SerialErrors, PermissionDeniedSaysWhatWouldHelp) {
  // Root may open anything, so the open is tried by an unprivileged user.
  const int uid = geteuid() == 0 ? unprivileged_uid() : -1;
  if (geteuid() == 0 && uid == -1) GTEST_SKIP() << "no unprivileged user to open the device as";
  const group* dialout = getgrnam("dialout");
  if (geteuid() != 0 || dialout == nullptr) GTEST_SKIP() << "the device's group can be set only by root, to dialout";
  struct Case {
    mode_t mode;
    gid_t group;
    std::string said;
  } cases[] = {
      {0660, dialout->gr_gid, "permission denied (the user must be in the dialout group: sudo adduser $USER dialout, then log in again)"},
      {0600, 0, "permission denied (only its owner root may open it, mode 0600: a udev rule with GROUP=\"dialout\", "
                "MODE=\"0660\" lets the dialout group use it, see 60-vdoc-thunderbolt.rules among the examples)"},
  };
  for (const Case& c : cases) {
    PtyPair pty;
    ASSERT_EQ(chown(pty.slave_path().c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod(pty.slave_path().c_str(), c.mode), 0);
    ChildProcess child;
    ASSERT_TRUE(child.start(
        [&] {
          std::string error;
          TtyDevice tty(pty.slave_path());
          if (tty.open(error)) error = "opened";
          [[maybe_unused]] ssize_t w = write(1, error.data(), error.size());
        },
        {.uid = uid}));
    const RunResult r = child.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, c.said);
  }
  // A service's device policy refuses with EPERM whatever the node's mode.
  EXPECT_NE(permission_denied_text("/dev/ttyUSB0", EPERM).find("DeviceAllow= in vdoc@.service"), std::string::npos);
}

TEST(SerialErrors, AnotherProgramWithTheDeviceOpenIsNamed) {
  PtyPair pty;
  // A second reader of the line, as gpsd or a forgotten cat would be.
  ChildProcess reader;
  ASSERT_TRUE(reader.start({"sh", "-c", "exec 3<\"$0\"; echo open; exec sleep 60", pty.slave_path()}));
  ASSERT_TRUE(reader.wait_for_output("open\n", 10000));
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=" + pty.slave_path(), "/b"})));
  EXPECT_TRUE(vdoc.wait_for_output(pty.slave_path() + " is also open in sleep (pid " + std::to_string(reader.pid()) +
                                       "), beside vdoc: it takes some of the receiver's bytes",
                                   20000))
      << vdoc.output();
  // Named again when the receiver falls silent, the likely effect.
  EXPECT_TRUE(vdoc.wait_for_output("), while no data comes: ", 20000)) << vdoc.output();
  vdoc.stop(SIGTERM);
  reader.stop(SIGTERM);
}

TEST(SerialErrors, CaptureThatCannotBeWrittenStopsStartUp) {
  // A copy: were the guard missing, the test would destroy its input.
  const std::string capture = testing::TempDir() + "/vdoc_capture_guard.bin";
  std::filesystem::copy_file(capture_path("python-tsip-thunderbolt.bin"), capture,
                             std::filesystem::copy_options::overwrite_existing);
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // The first capture path lies in a folder that does not exist; the second is the very file being
  // replayed.
  const Case cases[] = {
      {{"/y=" + capture, "/b", "/w=/nonexistent-dir/capture.bin"},
       "*** ERROR: /nonexistent-dir/capture.bin: cannot write the capture file: No such file or directory\n"},
      {{"/y=" + capture, "/b", "/w=" + capture},
       "*** ERROR: " + capture + ": cannot capture into the file that is being replayed\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_vdoc(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
  }
  // The refusal must come before the file is opened for writing: a truncated copy would have size
  // 0 here.
  EXPECT_EQ(std::filesystem::file_size(capture), 9946u);
  std::filesystem::remove(capture);
}
