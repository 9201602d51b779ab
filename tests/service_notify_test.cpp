// The notifications to systemd in this process, over a real datagram
// socket: the path and the abstract forms of NOTIFY_SOCKET, and when the
// watchdog variables ask for pings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/service_notify.h"
#include "state/service_notice.h"
#include "support/notify_socket.h"

using namespace vdoc::test;

namespace {

// Sets (a value) or removes (none) a variable of this process for one scope.
class EnvSetting {
 public:
  EnvSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvSetting() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(ServiceNotify, EveryMessageArrivesAsOneDatagramOnAPathOrAnAbstractSocket) {
  for (const std::string& name : {std::filesystem::current_path().string() + "/notify",
                                 "@vdoc-notify-test-" + std::to_string(getpid())}) {
    NotifySocket notify(name);
    ASSERT_TRUE(notify.bound()) << name;
    const EnvSetting socket("NOTIFY_SOCKET", name);
    const EnvSetting usec("WATCHDOG_USEC", "2000000");
    const EnvSetting pid("WATCHDOG_PID", std::to_string(getpid()));
    vdoc::service_notice = vdoc::ServiceNotice{};
    vdoc::service_ready();
    vdoc::service_status("Locked");
    vdoc::service_status("Locked");  // the same again is not sent
    vdoc::service_status("Holdover");
    EXPECT_GT(vdoc::service_watchdog(), 0);  // not due again yet
    vdoc::service_stopping();
    EXPECT_EQ(notify.receive(300),
              (std::vector<std::string>{"READY=1", "WATCHDOG=1", "STATUS=Locked", "STATUS=Holdover", "STOPPING=1"}))
        << name;
  }
}

TEST(ServiceNotify, TheWatchdogRunsOnlyWhenItsVariablesAskForThisProcess) {
  const std::string self = std::to_string(getpid());
  const std::string other = std::to_string(getpid() + 1);
  const struct {
    std::optional<std::string> usec, pid;
    int wait_ms;  // after READY=1; -1: no watchdog
  } cases[] = {
      {"400000", std::nullopt, 200},
      {"400000", self, 200},
      {"400000", other, -1},  // set for another process: inherited, not ours
      {"400000", "", -1},
      {"400000", "x1", -1},
      {std::nullopt, self, -1},
      {"0", std::nullopt, -1},
      {"", std::nullopt, -1},
      {"-400000", std::nullopt, -1},
      {"400000us", std::nullopt, -1},
      {"18446744073709551615", std::nullopt, -1},  // infinity: no watchdog
      {"18446744073709551614", std::nullopt, 12 * 3600 * 1000},  // pinged at least twice a day
  };
  const std::string name = "@vdoc-watchdog-test-" + self;
  NotifySocket notify(name);
  ASSERT_TRUE(notify.bound());
  const EnvSetting socket("NOTIFY_SOCKET", name);
  for (const auto& c : cases) {
    const std::string label = c.usec.value_or("(unset)") + " / " + c.pid.value_or("(unset)");
    const EnvSetting usec("WATCHDOG_USEC", c.usec);
    const EnvSetting pid("WATCHDOG_PID", c.pid);
    vdoc::service_notice = vdoc::ServiceNotice{};
    vdoc::service_ready();
    const int wait = vdoc::service_watchdog();
    if (c.wait_ms < 0) {
      EXPECT_EQ(wait, -1) << label;
      EXPECT_EQ(notify.receive(100), std::vector<std::string>{"READY=1"}) << label;
    } else {
      EXPECT_GT(wait, c.wait_ms - 50) << label;
      EXPECT_LE(wait, c.wait_ms) << label;
      EXPECT_EQ(notify.receive(100), (std::vector<std::string>{"READY=1", "WATCHDOG=1"})) << label;
    }
  }
}

TEST(ServiceNotify, NothingIsSentWithoutASocketNameOfEitherForm) {
  NotifySocket notify("notify");  // in the working folder
  ASSERT_TRUE(notify.bound());
  for (const std::optional<std::string>& name : {std::optional<std::string>("notify"), std::optional<std::string>(""),
                                                std::optional<std::string>()}) {
    const EnvSetting socket("NOTIFY_SOCKET", name);
    vdoc::service_notice = vdoc::ServiceNotice{};
    vdoc::service_ready();
    vdoc::service_stopping();
  }
  EXPECT_TRUE(notify.receive(100).empty());
}
