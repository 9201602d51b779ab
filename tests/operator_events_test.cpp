// What the operator does from the keys is told: each receiver command and
// each switch of the log is an event line on standard error and a "#!"
// line in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "state/rcvr_status.h"
#include "support/event_lines.h"
#include "support/key_session.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

std::vector<std::string> marks() {
  std::vector<std::string> lines;
  for (const std::string& l : log_lines())
    if (l.rfind("#!", 0) == 0) lines.push_back(l);
  return lines;
}

}  // namespace

TEST(OperatorEvents, ReceiverCommandsAreToldInTheLogAndOnStandardError) {
  struct Case {
    const char* keys;
    const char* text;  // of the event; null: the keys command nothing
  };
  const Case cases[] = {
      {"kk", "operator command (key k): cold start (power up) reset the unit"},
      {"dd", "operator command (key d): disable oscillator Disciplining"},
      {"ee", "operator command (key e): save the settings in the receiver's memory"},
      {"hh", "operator command (key h): enter user Holdover mode"},
      {"fp", "operator command (keys f p): PV filter off"},
      {"!!", "operator command (key !): hard reset the unit to the Factory state"},
      {"zz", nullptr},  // the graph's zero reference: nothing sent
      {"kd", nullptr},  // a prompt closed by another key
      {"ff", nullptr},  // the filter menu closed
  };
  TempFolder folder;
  rcvr_status.tow = 4321;
  KeySession s;
  log_open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const size_t before = marks().size();
    testing::internal::CaptureStderr();
    s.type(c.keys);
    const std::vector<std::string> told = event_texts(testing::internal::GetCapturedStderr());
    const std::vector<std::string> logged = marks();
    if (!c.text) {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(logged.size(), before);
      continue;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], c.text);
    ASSERT_EQ(logged.size(), before + 1);
    EXPECT_EQ(logged.back(), std::string("#! ") + c.text + ": at tow 4321");
  }
}

TEST(OperatorEvents, TheLogSwitchIsToldOnBothSidesOfTheGap) {
  TempFolder folder;
  rcvr_status.tow = 1000;
  KeySession s;
  testing::internal::CaptureStderr();
  s.press('l');
  rcvr_status.tow = 1005;
  s.press('l');
  rcvr_status.tow = 1010;
  s.press('l');
  const std::vector<std::string> told = event_texts(testing::internal::GetCapturedStderr());
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], "log switched on by the operator (key l)");
  EXPECT_EQ(told[1], "log switched off by the operator (key l)");
  EXPECT_EQ(told[2], "log switched on by the operator (key l)");
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "#! log switched on by the operator (key l): at tow 1000");
  EXPECT_EQ(lines[1], "#! log switched off by the operator (key l): at tow 1005");
  EXPECT_EQ(lines[2], "#! log switched on by the operator (key l): at tow 1010");
  EXPECT_TRUE(log_wanted());
}
