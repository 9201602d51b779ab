// /pic=T,...: the picture and the text cells at given seconds of a run, in
// files named by the second, never written over what is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
// GCC 12 warns falsely about std::function inside std::regex at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <vector>

#include "core/options.h"
#include "platform/png_file.h"
#include "support/child_process.h"
#include "support/tsip_bytes.h"

using namespace vdoc;
using namespace vdoc::test;
namespace fs = std::filesystem;

TEST(Pictures, TheOptionTakesAscendingDistinctSecondsAndRefusesTheRest) {
  struct Case {
    const char* arg;
    char result;
    std::vector<uint32_t> times;
  };
  const Case cases[] = {
      {"/pic=600,3600", 0, {600, 3600}},
      {"-PIC:3600,60,600,60", 0, {60, 600, 3600}},
      {"/pic=4294967295", 0, {4294967295u}},
      {"/pic", 'p', {}},
      {"/pic=", 'p', {}},
      {"/pic=0", 'p', {}},
      {"/pic=5,", 'p', {}},
      {"/pic=5,,6", 'p', {}},
      {"/pic=-5", 'p', {}},
      {"/pic=+5", 'p', {}},
      {"/pic=5s", 'p', {}},
      {"/pic=4294967296", 'p', {}},
  };
  for (const Case& c : cases) {
    options = Options{};
    EXPECT_EQ(parse_option(c.arg), c.result) << c.arg;
    if (c.result == 0) {
      EXPECT_EQ(options.picture_times, c.times) << c.arg;
    }
    // Never taken for /p, which would turn the PPS output off.
    EXPECT_TRUE(options.pps_enable) << c.arg;
  }
}

// The picture at a recording's last second is the screen the replay ends
// with: its text cells are the recording's golden text screen.
TEST(Pictures, TheLastSecondOfARecordingIsItsGoldenScreen) {
  const std::string recording = "python-tsip-thunderbolt";
  const std::string bin = capture_path(recording + ".bin");
  const RunResult beyond = run_vdoc({"/y=" + bin, "/b", "/t", "/pic=1000000"});
  EXPECT_EQ(beyond.status, 1) << beyond.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(beyond.output, m,
                                std::regex("no picture at second 1000000: the run ended after ([0-9]+) seconds\n")))
      << beyond.output;
  const std::string last = m[1];
  EXPECT_FALSE(fs::exists("vdoc-1000000s.png"));

  const RunResult r = run_vdoc({"/y=" + bin, "/b", "/l", "/t", "/pic=" + last});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_text("vdoc-" + last + "s.txt"), read_text(capture_path(recording + ".screen.chk")));
  IndexedImage png;
  std::string error;
  ASSERT_TRUE(load_png("vdoc-" + last + "s.png", png, error)) << error;
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
}

TEST(Pictures, TheSimulatorsSecondsInGraphicsMode) {
  const RunResult r = run_vdoc({"/y=sim:seed=5:start=1704067200:warmup=30:survey=30", "/b=120", "/pic=120,60"});
  ASSERT_EQ(r.status, 0) << r.output;
  std::string error;
  IndexedImage at60, at120;
  ASSERT_TRUE(load_png("vdoc-60s.png", at60, error)) << error;
  ASSERT_TRUE(load_png("vdoc-120s.png", at120, error)) << error;
  EXPECT_EQ(at60.width, 1024);
  EXPECT_EQ(at60.height, 768);
  EXPECT_NE(at60.pixels, at120.pixels);
  // Sixty of the receiver's seconds apart, by its own clock.
  const std::pair<const char*, const char*> clocks[] = {{"vdoc-60s.txt", "|00:01:17 GPS "}, {"vdoc-120s.txt", "|00:02:17 GPS "}};
  for (const auto& [name, clock] : clocks) {
    const std::string cells = read_text(name);
    EXPECT_EQ(cells.rfind("# text, 128 x 48\n|", 0), 0u) << name << "\n" << cells.substr(0, 200);
    EXPECT_NE(cells.find(clock), std::string::npos) << name << "\n" << cells.substr(0, 400);
  }
}

// A name that is taken, even by a link, is left as it is: the picture is
// not written, the run says so and ends with status 1; the other file of
// that second is written.
TEST(Pictures, ATakenNameIsNeitherReplacedNorFollowed) {
  std::ofstream("elsewhere") << "keep me";
  fs::create_symlink("elsewhere", "vdoc-5s.png");
  fs::create_symlink("nowhere", "vdoc-6s.txt");
  std::ofstream("vdoc-7s.png") << "mine";
  const RunResult r = run_vdoc({"/y=sim:start=1704067200", "/b=10", "/pic=5,6,7"});
  EXPECT_EQ(r.status, 1) << r.output;
  for (const char* name : {"vdoc-5s.png", "vdoc-6s.txt", "vdoc-7s.png"})
    EXPECT_NE(r.output.find(std::string("cannot write the picture ") + name + ": a file of that name exists already\n"),
              std::string::npos)
        << name << "\n" << r.output;
  EXPECT_EQ(read_text("elsewhere"), "keep me");
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(read_text("vdoc-7s.png"), "mine");
  for (const char* name : {"vdoc-5s.txt", "vdoc-6s.png", "vdoc-7s.txt"}) EXPECT_TRUE(fs::exists(name)) << name;
}
