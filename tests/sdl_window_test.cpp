// The SDL window on a private X server: it opens, shows the pixel surface as
// it is, takes keys as PC key codes, keeps its pixels sharp when resized,
// saves pictures, and ends the program on close and Ctrl-C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "display/palette.h"
#include "display/video.h"
#include "platform/console.h"
#include "platform/png_file.h"
#include "platform/screenshot.h"
#include "platform/sdl_console.h"
#include "screen/video_mode.h"
#include "serial/com.h"
#include "state/options.h"
#include "support/harness.h"
#include "support/timing_reports.h"
#include "support/child_process.h"
#include "support/xvfb_server.h"

using namespace vdoc;
using namespace vdoc::test;
using Clock = std::chrono::steady_clock;

namespace {

unsigned rgb_of(uint8_t index) {
  const Rgb c = palette_rgb(index);
  return unsigned(c.r) << 16 | unsigned(c.g) << 8 | c.b;
}

// An X server, the screen in a layout, and the window showing it.
class SdlWindowTest : public ::testing::Test {
 protected:
  void open_window(char size, const char* x_screen = "1280x1024x24") {
    std::string error;
    ASSERT_TRUE(x.start(error, x_screen)) << error;
    options = Options{};
    options.screen_size = size;
    prepare_program();
    install_break_handlers(&serial_state.break_flag);
    ASSERT_TRUE(window.open(error)) << error;
    set_console(&window);
    enter_video();
    id = xwin("find vdoc 10000");
    ASSERT_FALSE(id.empty()) << "the window did not appear";
    id.pop_back();  // the newline
  }
  void TearDown() override {
    leave_video();
    set_console(nullptr);
  }

  // Lets the window present what was drawn, then reads it back until the
  // picture is stable and matches test(image), for at most 20 s: on a
  // loaded machine the X server takes its turn before the picture is there.
  bool shown(const std::function<bool(const RgbImage&)>& test, RgbImage& image) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    do {
      console().wait(50);
      if (grab_window(id, image) && test(image)) return true;
    } while (Clock::now() < end);
    return false;
  }

  // Keys the window has taken within a few seconds, up to count of them.
  std::vector<int> keys_taken(size_t count) {
    std::vector<int> keys;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (keys.size() < count && Clock::now() < end) {
      if (console().key_waiting()) {
        keys.push_back(console().read_key());
      } else {
        console().wait(50);
      }
    }
    return keys;
  }

  bool break_within_seconds(int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!serial_state.break_flag.load() && Clock::now() < end) console().wait(50);
    return serial_state.break_flag.load();
  }

  XvfbServer x;
  SdlConsole window;
  std::string id;
};

}  // namespace

TEST_F(SdlWindowTest, ShowsTheSurfacePixelForPixel) {
  open_window('m');
  draw_text(0, 0, YELLOW, "\xDB\xDB vdoc 42.75\xF8" "C \x1B\x18\x19");
  draw_line(0, 767, 1023, 468, LIGHT_RED);
  draw_line(512, 300, 520, 700, GREEN);
  write_dot(1023, 767, WHITE);
  RgbImage image;
  auto matches = [](const RgbImage& im) {
    if (im.width != screen.width || im.height != screen.height) return false;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x)
        if (im.pixel(x, y) != rgb_of(pixel_at(x, y))) return false;
    return true;
  };
  ASSERT_TRUE(shown(matches, image)) << "window " << image.width << "x" << image.height
                                     << ", top-left pixel " << std::hex << image.pixel(0, 0);
  EXPECT_EQ(image.pixel(3, 3), 0xFFFF55u);     // yellow block
  EXPECT_EQ(image.pixel(1023, 767), 0xFFFFFFu);

  // A later change is shown too.
  draw_text(0, 0, LIGHT_BLUE, "\xDB");
  ASSERT_TRUE(shown(matches, image));
  EXPECT_EQ(image.pixel(3, 3), 0x5555FFu);
}

TEST_F(SdlWindowTest, KeysComeAsPcKeyCodes) {
  open_window('m');
  int status = 1;
  xwin("key " + id +
           " a 1 Escape Left Right Home End Prior Next Up Down F1 F10 Return BackSpace Tab Delete Control_L+l KP_Home",
       &status);
  ASSERT_EQ(status, 0);
  // The key-waiting test leaves the key in place.
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!console().key_waiting() && Clock::now() < end) console().wait(50);
  ASSERT_TRUE(console().key_waiting());
  EXPECT_TRUE(console().key_waiting());
  const std::vector<int> expected = {'a', '1', 27,  331, 333, 327, 335, 329, 337, 328,
                                     336, 315, 324, 13,  8,   9,   339, 12,  327};
  EXPECT_EQ(keys_taken(expected.size()), expected);
  EXPECT_FALSE(console().key_waiting());
  EXPECT_FALSE(serial_state.break_flag.load());

  xwin("key " + id + " Control_L+c");
  EXPECT_TRUE(break_within_seconds(5)) << "Ctrl-C in the window";
  EXPECT_FALSE(console().key_waiting());
}

TEST_F(SdlWindowTest, ClosingTheWindowEndsTheProgram) {
  open_window('s');
  xwin("close " + id);
  EXPECT_TRUE(break_within_seconds(5));
}

TEST_F(SdlWindowTest, WakeFromAnotherThreadOrASignalEndsTheWait) {
  open_window('s');
  const auto start = Clock::now();
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    console().wake();
  });
  console().wait(30000);
  waker.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(15)) << "wake() did not end the wait";

  // A wake that comes before the wait ends it at once.
  console().wake();
  const auto before = Clock::now();
  console().wait(30000);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(15));

  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGINT);
  });
  const auto again = Clock::now();
  console().wait(30000);
  signaller.join();
  EXPECT_LT(Clock::now() - again, std::chrono::seconds(15)) << "SIGINT did not end the wait";
  EXPECT_TRUE(serial_state.break_flag.load());
}

TEST_F(SdlWindowTest, ALargerWindowScalesInWholeStepsWithSharpPixels) {
  open_window('s', "1920x1280x24");  // room for the whole window
  // A checkerboard of coloured cells.
  for (int row = 0; row < 37; ++row)
    for (int col = 0; col < 100; ++col) draw_text(row, col, static_cast<uint8_t>(1 + (row + col) % 15), "\xDB");
  // 2.1 times as wide, 2.08 times as high: twice the size, centred.
  xwin("resize " + id + " 1680 1250");
  std::set<unsigned> palette;
  for (int i = 0; i < 16; ++i) palette.insert(rgb_of(static_cast<uint8_t>(i)));
  RgbImage image;
  auto scaled = [&](const RgbImage& im) {
    if (im.width != 1680 || im.height != 1250) return false;
    for (int row = 0; row < 37; row += 5)
      for (int col = 0; col < 100; col += 7)
        if (im.pixel(40 + (col * 8 + 4) * 2, 25 + (row * 16 + 8) * 2) != rgb_of(pixel_at(col * 8 + 4, row * 16 + 8)))
          return false;
    return true;
  };
  ASSERT_TRUE(shown(scaled, image)) << image.width << "x" << image.height;
  EXPECT_EQ(image.pixel(39, 600), 0u);  // the margins are black
  EXPECT_EQ(image.pixel(1640, 600), 0u);
  // No blending: every pixel is one of the sixteen colours.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      ASSERT_TRUE(palette.count(image.pixel(x, y))) << x << "," << y << " " << std::hex << image.pixel(x, y);
}

TEST_F(SdlWindowTest, ASmallerWindowDropsNoRowOfPixels) {
  open_window('s');
  // Forty white lines one pixel high on forty rows in a row, each in its
  // own stretch of columns. Nearest-pixel scaling to three quarters would
  // drop every fourth of them, as it drops rows of the digits.
  constexpr int first_row = 100, lines = 40, stretch = 20;
  for (int i = 0; i < lines; ++i) draw_line(i * stretch, first_row + i, i * stretch + 15, first_row + i, WHITE);
  xwin("resize " + id + " 600 450");
  RgbImage image;
  auto all_lines = [&](const RgbImage& im) {
    if (im.width != 600 || im.height != 450) return false;
    for (int i = 0; i < lines; ++i) {
      unsigned brightest = 0;
      const int y0 = (first_row + i) * 3 / 4;
      for (int y = y0 - 2; y <= y0 + 2; ++y)
        for (int x = i * stretch * 3 / 4 + 1; x < (i * stretch + 15) * 3 / 4; ++x)
          brightest = std::max(brightest, im.pixel(x, y) & 0xFF);
      if (brightest < 0x40) return false;
    }
    return true;
  };
  EXPECT_TRUE(shown(all_lines, image)) << image.width << "x" << image.height;
}

TEST_F(SdlWindowTest, F12SavesThePictureInTheCurrentFolder) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "vdoc_f12";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  open_window('s');
  draw_text(5, 5, LIGHT_MAGENTA, "picture");
  xwin("key " + id + " F12");
  std::filesystem::path saved;
  // As long as shown() waits: on a loaded machine the key and the window
  // take their turns with the X server.
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (saved.empty() && Clock::now() < end) {
    console().wait(50);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) saved = entry.path();
  }
  std::filesystem::current_path(cwd);
  ASSERT_FALSE(saved.empty()) << "no picture saved";
  EXPECT_EQ(saved.filename().string().rfind("vdoc-", 0), 0u);
  EXPECT_EQ(saved.extension(), ".png");
  IndexedImage picture;
  std::string error;
  ASSERT_TRUE(load_png(saved.string(), picture, error)) << error;
  const IndexedImage now = snapshot_screen();
  EXPECT_EQ(picture.width, now.width);
  EXPECT_EQ(picture.height, now.height);
  EXPECT_EQ(picture.pixels, now.pixels);
  EXPECT_FALSE(console().key_waiting()) << "F12 is not a key of the program";
}

TEST(SdlWindowLoss, TheXServerGoingAwayEndsTheRunInOrder) {
  TempFolder folder;
  auto x = std::make_unique<XvfbServer>();
  std::string error;
  ASSERT_TRUE(x->start(error)) << error;
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim", "/l"}), {.dir = folder.path(), .timeout_ms = 30000}));
  ASSERT_FALSE(xwin("find vdoc 15000").empty()) << "the window did not appear";
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a few data rows
  x.reset();                                             // the server is killed
  const RunResult r = vdoc.finish();
  ASSERT_FALSE(r.timed_out) << "vdoc did not end after its display went away\n" << r.output;
  EXPECT_EQ(r.signal, 0) << r.output;
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("vdoc: the X display has gone away: ending the run\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" bad packets\n"), std::string::npos) << r.output;
  // The exit tables are the last lines of the log.
  const std::vector<std::string> lines = log_lines();
  const auto last_table = std::find_if(lines.rbegin(), lines.rend(),
                                       [](const std::string& l) { return l.rfind("#  PPS OADEV over ", 0) == 0; });
  ASSERT_NE(last_table, lines.rend()) << "no exit tables";
  for (auto l = lines.rbegin(); l != last_table; ++l) EXPECT_EQ(l->substr(0, 1), "#") << *l;
}
