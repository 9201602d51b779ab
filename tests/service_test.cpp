// vdoc as a systemd service: the installed unit passes systemd-analyze
// verify, and the program reports READY=1, its lock state and the watchdog
// on the socket named in NOTIFY_SOCKET.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "support/child_process.h"
#include "support/notify_socket.h"

using namespace vdoc::test;

TEST(Service, TheInstalledUnitsPassSystemdAnalyzeVerify) {
  const std::string root = std::filesystem::current_path().string() + "/usr";
  const RunResult installed = run_program({"cmake", "--install", binary_dir(), "--prefix", root});
  ASSERT_EQ(installed.status, 0) << installed.output;
  const std::string units = root + "/lib/systemd/system";
  // The hooks' drop-in among the examples, where systemd would read it.
  std::filesystem::create_directories(units + "/vdoc@.service.d");
  std::filesystem::copy_file(root + "/share/doc/vdoc/examples/hooks.conf", units + "/vdoc@.service.d/hooks.conf");
  // Each instance names its receiver: a device, a host and port (\x3a is
  // the colon, escaped as systemd-escape leaves it for a path).
  for (const char* instance : {"vdoc@ttyUSB0.service", "vdoc@serial-by\\x2did-usb-FTDI_A1B2-port0.service",
                               "vdoc-tcp@antenna-pi.local\\x3a4001.service"}) {
    // verify also finds the manual page the unit names and the program it starts.
    const RunResult said =
        run_program({"systemd-analyze", "verify", units + "/" + instance}, {.env = {"MANPATH=" + root + "/share/man"}});
    EXPECT_EQ(said.status, 0) << instance << "\n" << said.output;
    EXPECT_EQ(said.output, "") << instance;
  }
}

TEST(Service, ReadyStatusAndWatchdogArriveOnTheNotifySocket) {
  const std::string path = std::filesystem::current_path().string() + "/notify";
  NotifySocket notify(path);
  ASSERT_TRUE(notify.bound());
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim:warmup=60"}),
                         {.env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "NOTIFY_SOCKET=" + path,
                                  "WATCHDOG_USEC=400000"}}));
  const std::vector<std::string> running = notify.receive(3500);
  vdoc.signal(SIGTERM);
  const std::vector<std::string> stopping = notify.receive(500);
  const RunResult r = vdoc.finish();
  EXPECT_EQ(r.status, 0) << r.output;

  ASSERT_FALSE(running.empty());
  EXPECT_EQ(running.front(), "READY=1");
  EXPECT_EQ(count_of(running, "STATUS=Waiting for the receiver"), 1);
  // The simulated receiver warms up: its lock state follows its reports.
  EXPECT_GE(count_of(running, "STATUS=Warming up, Power-up; GPS: "), 1);
  // Every 0.2 s, half the interval, over 3.5 s.
  EXPECT_GE(count_of(running, "WATCHDOG=1"), 10);
  EXPECT_EQ(count_of(stopping, "STOPPING=1"), 1);
}

TEST(Service, NoWatchdogMessagesUnlessTheUnitAsksForThem) {
  const std::string path = std::filesystem::current_path().string() + "/notify";
  NotifySocket notify(path);
  ASSERT_TRUE(notify.bound());
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim:warmup=60"}), {.env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                                                      "NOTIFY_SOCKET=" + path, "WATCHDOG_USEC"}}));
  const std::vector<std::string> running = notify.receive(1500);
  const RunResult r = vdoc.stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_FALSE(running.empty());
  EXPECT_EQ(running.front(), "READY=1");
  EXPECT_EQ(count_of(running, "WATCHDOG=1"), 0);
}
