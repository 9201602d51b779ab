// Off-screen the pixels are made only when a picture is asked for: the
// picture is the same, pixel for pixel, as the one painted at once, whenever
// it is asked for and however often.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <iterator>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/program_state.h"
#include "display/picture.h"
#include "display/video.h"
#include "platform/screenshot.h"
#include "screen/layout.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "support/harness.h"
#include "support/plot_support.h"
#include "support/tsip_bytes.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

struct Looks {
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<std::vector<uint8_t>> cells;
};

std::vector<uint8_t> page0_cells() {
  std::vector<uint8_t> out;
  for (int row = 0; row < MAX_TEXT_ROWS; ++row)
    for (int col = 0; col < MAX_TEXT_COLS; ++col) {
      out.push_back(cell_at(0, row, col).glyph);
      out.push_back(cell_at(0, row, col).colour);
    }
  return out;
}

// The recorded receiver played `times` times in a row through the program,
// a picture taken after each of the plays listed in looks.
Looks play(char size, bool lazy, int times, const std::vector<int>& looks) {
  options = Options{};
  options.screen_size = size;
  set_lazy_pixels(lazy);
  prepare_program();
  set_display_mode(screen_layout.graphics_mode);
  const Bytes capture = read_file(capture_path("python-tsip-thunderbolt.bin"));
  Looks run;
  for (int i = 1; i <= times; ++i) {
    run_main_loop(capture);
    for (int look : looks)
      if (look == i) {
        run.pictures.push_back(snapshot_screen().pixels);
        run.cells.push_back(page0_cells());
      }
  }
  set_lazy_pixels(false);
  return run;
}

// The same in a child process of its own, which starts from the state this
// one is in, so that two runs compare from one start.
Looks play_apart(char size, bool lazy, int times, const std::vector<int>& looks) {
  const std::string path = testing::TempDir() + "/lazy_pixels_" + std::to_string(getpid()) + (lazy ? "_lazy" : "_eager");
  const pid_t child = fork();
  if (child == 0) {
    const Looks run = play(size, lazy, times, looks);
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < run.pictures.size(); ++i) {
      out.write(reinterpret_cast<const char*>(run.pictures[i].data()), static_cast<long>(run.pictures[i].size()));
      out.write(reinterpret_cast<const char*>(run.cells[i].data()), static_cast<long>(run.cells[i].size()));
    }
    _exit(out ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Looks run;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> all{std::istreambuf_iterator<char>(in), {}};
  std::remove(path.c_str());
  const size_t picture = static_cast<size_t>(screen_layout.screen_width) * screen_layout.screen_height;
  const size_t cells = 2u * MAX_TEXT_ROWS * MAX_TEXT_COLS;
  for (size_t at = 0; at + picture + cells <= all.size(); at += picture + cells) {
    run.pictures.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + picture));
    run.cells.emplace_back(all.begin() + static_cast<long>(at + picture), all.begin() + static_cast<long>(at + picture + cells));
  }
  return run;
}

class LazyPixels : public ::testing::TestWithParam<char> {
 protected:
  void TearDown() override { set_lazy_pixels(false); }
};

}  // namespace

// Thirteen plays of 105 s: the graph fills and shifts at least once in every
// layout; the ADEV tables and curves are redrawn every ten seconds.
TEST_P(LazyPixels, PicturesMatchTheOnesPaintedAtOnce) {
  const std::vector<int> looks = {1, 2, 5, 9, 13};
  options = Options{};
  options.screen_size = GetParam();
  compute_layout();
  const Looks eager = play_apart(GetParam(), false, 13, looks);
  const Looks lazy = play_apart(GetParam(), true, 13, looks);
  ASSERT_EQ(eager.pictures.size(), looks.size());
  ASSERT_EQ(lazy.pictures.size(), looks.size());
  for (size_t i = 0; i < looks.size(); ++i) {
    EXPECT_EQ(lazy.cells[i], eager.cells[i]) << "after play " << looks[i];
    ASSERT_EQ(lazy.pictures[i].size(), eager.pictures[i].size());
    size_t differing = 0;
    for (size_t p = 0; p < eager.pictures[i].size(); ++p) differing += lazy.pictures[i][p] != eager.pictures[i][p];
    EXPECT_EQ(differing, 0u) << "pixels differ after play " << looks[i];
  }
}

void frame_for_test() {
  draw_line(10, screen_layout.plot_top + 5, 300, screen_layout.plot_top + 40, LIGHT_CYAN);
  write_dot(0, screen_layout.plot_top, WHITE);
}

// Texts, dots, lines, a fixed drawing and blanking of the plot area mixed in
// one order, in the plot area and outside it, with pictures taken between.
std::vector<std::vector<uint8_t>> mixed_drawing(char size, bool lazy) {
  options = Options{};
  options.screen_size = size;
  set_lazy_pixels(lazy);
  compute_layout();
  fill_blank_line();
  set_display_mode(screen_layout.graphics_mode);
  const ScreenLayout& l = screen_layout;
  std::mt19937 random(7);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<std::vector<uint8_t>> pictures;
  for (int step = 0; step < 3000; ++step) {
    const int what = pick(0, 99);
    const int plot_row = pick(l.plot_top / 16 - 2, l.text_rows - 1);
    if (what < 30) {
      draw_text(pick(0, 1) ? plot_row : pick(0, l.text_rows - 1), pick(-3, l.text_cols), static_cast<uint8_t>(pick(0, 15)),
                pick(0, 1) ? "AB" : "\xDB x");
    } else if (what < 60) {
      write_dot(pick(-2, l.screen_width + 1), pick(l.plot_top - 40, l.screen_height + 1), static_cast<uint8_t>(pick(1, 15)));
    } else if (what < 90) {
      const int x = pick(0, l.screen_width - 1), y = pick(l.plot_top, l.screen_height);
      draw_line(x, y, x + pick(-40, 40), y + pick(-60, 60), static_cast<uint8_t>(pick(1, 15)));
    } else if (what < 94) {
      draw_fixed(frame_for_test, 0, l.plot_top, 300, l.plot_top + 40);
    } else if (what < 96) {
      clear_plot_text();
    } else {
      pictures.push_back(screen_pixels());
    }
  }
  pictures.push_back(screen_pixels());
  set_lazy_pixels(false);
  return pictures;
}

void expect_same_pictures(std::vector<std::vector<uint8_t>> (*draw)(char, bool), char size) {
  const auto eager = draw(size, false);
  const auto lazy = draw(size, true);
  ASSERT_EQ(lazy.size(), eager.size());
  for (size_t i = 0; i < eager.size(); ++i) EXPECT_TRUE(lazy[i] == eager[i]) << "picture " << i;
}

TEST_P(LazyPixels, MixedDrawingGivesTheSamePictures) { expect_same_pictures(mixed_drawing, GetParam()); }

// The graph held at its oldest entries while the ring goes on past its
// size: the slots the held window shows are reused for new entries, which
// must not show up in a picture asked for only afterwards.
std::vector<std::vector<uint8_t>> held_graph(char size, bool lazy) {
  options = Options{};
  set_lazy_pixels(lazy);
  start_graph(size);
  set_display_mode(screen_layout.graphics_mode);
  redraw_plot();
  std::vector<std::vector<uint8_t>> pictures;
  auto wave = [](int i, float scale) {
    Sample s;
    s.pps = scale * static_cast<float>(i % 37 - 18);
    s.osc = scale * static_cast<float>(i % 23 - 11) / 50;
    s.dac = 0.1f + static_cast<float>(i % 11) * 1e-5f;
    s.temp = 30 + static_cast<float>(i % 7) * 0.01f;
    s.sats = static_cast<int16_t>(4 + i % 5);
    s.sat_change = i % 97 == 0 ? 0x85 : 0;
    return s;
  };
  for (int i = 0; i < 400; ++i) add_sample(wave(i, 1));
  plot_scroll_to(0);
  for (int i = 0; i < PLOT_Q_SIZE + 500; ++i) add_sample(wave(i, 3));
  pictures.push_back(screen_pixels());
  plot_live();
  add_sample(wave(5, 2), 50);
  pictures.push_back(screen_pixels());
  set_lazy_pixels(false);
  return pictures;
}

TEST_P(LazyPixels, HeldGraphKeepsItsPictureWhileTheRingMovesOn) { expect_same_pictures(held_graph, GetParam()); }

TEST_P(LazyPixels, NothingIsPaintedUntilAPictureIsAskedFor) {
  options = Options{};
  options.screen_size = GetParam();
  set_lazy_pixels(true);
  prepare_program();
  set_display_mode(screen_layout.graphics_mode);
  run_main_loop(read_file(capture_path("python-tsip-thunderbolt.bin")));
  EXPECT_TRUE(screen.pixels.empty()) << "the surface was made without being asked for";
  EXPECT_NE(cell_at(0, 0, 0).glyph, ' ');  // the panels are drawn into the cells all the same
  // The status server's picture asks for it too, and gets the panels.
  ScreenPicture picture;
  render_screen_picture(picture);
  EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(screen.width) * screen.height);
  EXPECT_TRUE(picture.pixels == screen.pixels);
  EXPECT_GT(std::count_if(picture.pixels.begin(), picture.pixels.end(), [](uint8_t p) { return p != 0; }), 10000);
}

// A batch run that nobody looks at follows the graph's columns without
// keeping them back: the surface is never made, and the graph's pens and
// column end where those of a run that keeps the columns back end.
TEST_P(LazyPixels, UnseenRunFollowsTheGraphWithoutKeepingIt) {
  struct End {
    int16_t column, osc_y, pps_y, dac_y, temp_y, sats_y;
    bool operator==(const End&) const = default;
  };
  auto play_graph = [&](bool unseen) {
    reset_program_state();
    set_lazy_pixels(true);
    set_pixels_unseen(unseen);
    start_graph(GetParam());
    redraw_plot();
    for (int i = 0; i < PLOT_Q_SIZE + 700; ++i) {  // the ring wraps, the graph shifts
      Sample s;
      s.pps = static_cast<float>(i % 37 - 18);
      s.osc = static_cast<float>(i % 23 - 11) / 20;
      s.dac = 0.1f + static_cast<float>(i % 11) * 1e-5f;
      s.temp = 30 + static_cast<float>(i % 7) * 0.01f;
      s.sats = static_cast<int16_t>(4 + i % 5);
      add_sample(s);
    }
    return End{plot.plot_column, graph.last_osc_y, graph.last_pps_y, graph.last_dac_y, graph.last_temp_y,
               graph.last_sats_y};
  };
  const End kept = play_graph(false);
  const End unseen = play_graph(true);
  EXPECT_TRUE(screen.pixels.empty()) << "the surface was made";
  EXPECT_TRUE(graph.runs.empty()) << "columns were kept back";
  EXPECT_TRUE(unseen == kept);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LazyPixels, ::testing::Values('s', 'm', 'l'));
