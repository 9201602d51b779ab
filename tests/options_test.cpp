// Command-line options: each argument applied left to right.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "adev/adev_file.h"
#include "core/options.h"
#include "log/log.h"

using namespace vdoc;

namespace {

// Parses the arguments in order and stops at the first one refused, returning its character; 0
// means all were accepted. The global options is not reset here, so successive calls add to one
// another.
char apply(std::initializer_list<const char*> args) {
  for (const char* a : args)
    if (char r = parse_option(a)) return r;
  return 0;
}

}  // namespace

// Nothing is parsed or reset here, so these are the values options holds when the test starts.
TEST(Options, DefaultsAreTheDocumentedOnes) {
  EXPECT_EQ(options.com_port, 1);
  EXPECT_DOUBLE_EQ(options.cable_delay, 7.703472522287884e-08);
  EXPECT_EQ(options.plot_interval, 1.0f);
  EXPECT_EQ(options.log_interval, 1);
  EXPECT_EQ(options.survey_fixes, 0u);
  EXPECT_EQ(options.text_mode, 0);
  EXPECT_TRUE(options.pps_enable);
  EXPECT_FALSE(options.start_pps || options.start_osc || options.start_utc || options.start_gps);
}

// The character returned is the option letter in lower case, so /Q gives 'q', and a space when the
// argument starts with neither / nor -. A lone / or - is accepted. For /c both ends of the range,
// 1e6 and -1e6, are still accepted.
TEST(Options, RejectedArgumentsNameTheirCharacter) {
  struct Case { const char* arg; char rejected; };
  const Case cases[] = {{"foo", ' '},   {"/Q", 'q'},    {"-z", 'z'},      {"/y", 'y'},      {"/w", 'w'},
                        {"/b=0", 'b'},  {"/", 0},       {"-", 0},         {"/C=50", 0},     {"/c=abc", 'c'},
                        {"/l=10s", 'l'}, {"/i=x", 'i'}, {"/s=", 's'},     {"--daemon", '-'}, {"--", '-'},
                        {"/c=-1e9", 'c'}, {"/c=1e6", 0}, {"/c=-1e6", 0}};
  for (const Case& c : cases) EXPECT_EQ(parse_option(c.arg), c.rejected) << c.arg;
}

// The value is given in nanoseconds and kept in seconds: 50 becomes 5e-08. A bare /c keeps the
// default, while /c50, lacking the equals sign, is accepted and gives 0.
TEST(Options, CableDelayValueForms) {
  struct Case { const char* arg; double delay; };
  const Case cases[] = {{"/c", 7.703472522287884e-08}, {"/c=50", 5e-08}, {"/C=50", 5e-08},
                        {"/c50", 0.0},                 {"/c=-20.5", -2.05e-08}};
  for (const Case& c : cases) {
    // Without a fresh start, start_pps set by one case would satisfy the check in the next.
    options = Options{};
    EXPECT_EQ(parse_option(c.arg), 0);
    EXPECT_DOUBLE_EQ(options.cable_delay, c.delay) << c.arg;
    EXPECT_TRUE(options.start_pps) << c.arg;
  }
}

// A bare /i switches between 1 and 10, so giving it twice returns to 1. Values below 1 are raised
// to 1, and 1e300 is held at the largest finite float instead of becoming infinite.
TEST(Options, PlotInterval) {
  struct Case { std::vector<const char*> args; float interval; };
  const Case cases[] = {{{"/i"}, 10.0f}, {{"/i", "/i"}, 1.0f}, {{"/i=0.5"}, 1.0f}, {{"/i=30"}, 30.0f},
                        {{"/i=1e300"}, 3.40282347e38f}};
  for (const Case& c : cases) {
    options = Options{};
    for (const char* a : c.args) EXPECT_EQ(parse_option(a), 0);
    EXPECT_EQ(options.plot_interval, c.interval) << c.args[0];
  }
}

TEST(Options, SurveyScreenAndComPort) {
  struct Case { const char* arg; uint32_t fixes; char size; int port; };
  const Case cases[] = {{"/s", 2000, 0, 1},   {"/s=0", 0, 0, 1},   {"/s=5000", 5000, 0, 1},
                        {"/vx", 0, 'x', 1},   {"/v", 0, 0, 1},     {"/VL", 0, 'l', 1},
                        {"/vS", 0, 's', 1},   {"/2", 0, 0, 2},     {"-3", 0, 0, 3}};
  for (const Case& c : cases) {
    options = Options{};
    EXPECT_EQ(parse_option(c.arg), 0);
    EXPECT_EQ(options.survey_fixes, c.fixes) << c.arg;
    EXPECT_EQ(options.screen_size, c.size) << c.arg;
    EXPECT_EQ(options.com_port, c.port) << c.arg;
  }
}

// The second /g /u pair runs without a reset, so /u must also clear the start_gps left by the
// first pair.
TEST(Options, LaterOptionsOverrideEarlierOnes) {
  EXPECT_EQ(apply({"/u", "/g"}), 0);
  EXPECT_TRUE(options.start_gps);
  EXPECT_FALSE(options.start_utc);
  EXPECT_EQ(apply({"/g", "/u"}), 0);
  EXPECT_TRUE(options.start_utc);
  EXPECT_FALSE(options.start_gps);

  options = Options{};
  EXPECT_EQ(apply({"/+", "/p"}), 0);
  EXPECT_FALSE(options.pps_enable);
  EXPECT_EQ(options.pps_polarity, 0);
  EXPECT_TRUE(options.start_pps);
  options = Options{};
  // The same two options as above in the other order: with /p last the PPS ends disabled, with /+
  // last it ends enabled.
  EXPECT_EQ(apply({"/p", "/+"}), 0);
  EXPECT_TRUE(options.pps_enable);
  options = Options{};
  EXPECT_EQ(apply({"/-"}), 0);
  EXPECT_EQ(options.pps_polarity, 1);

  options = Options{};
  EXPECT_EQ(apply({"/^", "/^"}), 0);
  EXPECT_EQ(options.osc_polarity, 0);
  EXPECT_TRUE(options.start_osc);
}

TEST(Options, AdevFileAndLinuxAdditions) {
  EXPECT_EQ(apply({"/x"}), 0);
  EXPECT_TRUE(adev_mode.adev_from_file);
  // A bare /x uses this name; /x=name below replaces it.
  EXPECT_EQ(adev_mode.adev_file_name, "DADOVUV4.");
  EXPECT_EQ(apply({"/x=readings.txt", "/y=/dev/ttyUSB0", "/w=cap.bin", "/b=3600"}), 0);
  EXPECT_EQ(adev_mode.adev_file_name, "readings.txt");
  EXPECT_EQ(options.device_path, "/dev/ttyUSB0");
  EXPECT_EQ(options.capture_path, "cap.bin");
  EXPECT_TRUE(options.batch);
  EXPECT_EQ(options.batch_seconds, 3600u);
}

TEST(Options, LogIntervalAndOpen) {
  const std::string dir = testing::TempDir() + "/vdoc_options_log";
  std::filesystem::create_directories(dir);
  // Relative file names now resolve in the temporary folder, and this stays so for the rest of the
  // process.
  std::filesystem::current_path(dir);
  // Zero is raised to 1, and a bare /l further down keeps the interval already set, here 10.
  EXPECT_EQ(apply({"/l=0"}), 0);
  EXPECT_EQ(options.log_interval, 1);
  EXPECT_EQ(apply({"/l=10"}), 0);
  EXPECT_EQ(options.log_interval, 10);
  EXPECT_EQ(apply({"/l"}), 0);
  EXPECT_EQ(options.log_interval, 10);
}
