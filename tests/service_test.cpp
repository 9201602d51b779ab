// vdoc as a systemd service: the installed unit passes systemd-analyze
// verify, and the program reports READY=1, its lock state and the watchdog
// on the socket named in NOTIFY_SOCKET.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <vector>

#include "support/child_process.h"

using namespace vdoc::test;

namespace {

// A datagram socket standing in for systemd's notification socket.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~NotifySocket() { close(fd_); }
  bool bound() const { return bound_; }
  // The messages that arrive within timeout_ms, one string per datagram.
  std::vector<std::string> receive(int timeout_ms) {
    std::vector<std::string> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
      char buf[1024];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n > 0) got.emplace_back(buf, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

int count_of(const std::vector<std::string>& messages, const std::string& prefix) {
  int n = 0;
  for (const std::string& m : messages) n += m.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace

TEST(Service, TheInstalledUnitPassesSystemdAnalyzeVerify) {
  const std::string root = std::filesystem::current_path().string() + "/usr";
  const RunResult installed = run_program({"cmake", "--install", binary_dir(), "--prefix", root});
  ASSERT_EQ(installed.status, 0) << installed.output;
  const std::string unit = root + "/lib/systemd/system/vdoc@.service";
  ASSERT_TRUE(std::filesystem::exists(unit)) << installed.output;
  // The instance names the device; verify also finds the manual page the
  // unit names and the program it starts.
  const std::string instance = std::filesystem::path(unit).parent_path().string() + "/vdoc@ttyUSB0.service";
  const RunResult said = run_program({"systemd-analyze", "verify", instance}, {.env = {"MANPATH=" + root + "/share/man"}});
  EXPECT_EQ(said.status, 0) << said.output;
  EXPECT_EQ(said.output, "");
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
