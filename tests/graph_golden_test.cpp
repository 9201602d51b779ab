// The small layout's plot area after a fixed sequence of samples, compared
// pixel by pixel with tests/data/graph_small_golden.png.
//
// After an intended change to the drawing, regenerate the image with
//   VDOC_REGENERATE_GOLDEN=1 build/tests/vdoc_tests --gtest_filter='GraphGolden.*'
// and look at it before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "display/video.h"
#include "platform/png_file.h"
#include "screen/graph.h"
#include "state/screen_layout.h"
#include "support/plot_support.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

const std::string golden_path = std::string(VDOC_SOURCE_DIR) + "/tests/data/graph_small_golden.png";

// 900 entries: one shift at the right edge, every trace on, satellite
// changes, a NaN and an off-scale value.
void draw_fixed_graph() {
  start_graph('s');
  graph.show_osc_graph = true;
  for (int i = 0; i < 900; ++i) {
    Sample s;
    s.pps = static_cast<float>((i % 80) - 40) * 0.1f;          // ns, a sawtooth of +-4 ns
    s.osc = static_cast<float>((i * 7 % 50) - 25) * 0.002f;    // ppb, +-50 ppt
    s.dac = 0.5f + static_cast<float>(i % 200) * 1e-6f;         // V, a 200 uV ramp
    s.temp = 30.0f + static_cast<float>((i / 10) % 20) * 0.01f; // degrees C, steps
    s.sats = static_cast<int16_t>(4 + (i / 60) % 9);
    if (i > 0 && i % 97 == 0) s.sat_change = static_cast<uint8_t>(0x80 | s.sats);
    if (i == 850) s.pps = std::numeric_limits<float>::quiet_NaN();
    if (i == 870) s.pps = 1e4f;
    add_sample(s);
  }
}

IndexedImage plot_area() {
  const ScreenLayout& l = screen_layout;
  IndexedImage image{l.plot_width, l.plot_height, {}};
  for (int y = l.plot_top; y < l.plot_top + l.plot_height; ++y)
    for (int x = l.plot_left; x < l.plot_left + l.plot_width; ++x) image.pixels.push_back(pixel_at(x, y));
  return image;
}

}  // namespace

// Painted at once, and kept back until the picture is asked for (off-screen).
TEST(GraphGolden, SmallLayoutPlotAreaMatchesTheGoldenImage) {
  for (const bool lazy : {false, true}) {
    SCOPED_TRACE(lazy ? "pixels made when asked for" : "pixels painted at once");
    set_lazy_pixels(lazy);
    draw_fixed_graph();
    const IndexedImage actual = plot_area();
    set_lazy_pixels(false);
    std::string error;
    if (std::getenv("VDOC_REGENERATE_GOLDEN")) {
      ASSERT_TRUE(save_png(golden_path, actual, error)) << error;
      GTEST_SKIP() << "rewrote " << golden_path;
    }

    IndexedImage golden;
    ASSERT_TRUE(load_png(golden_path, golden, error)) << error;
    ASSERT_EQ(golden.width, actual.width);
    ASSERT_EQ(golden.height, actual.height);
    int differing = 0, first = -1;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
      if (actual.pixels[i] == golden.pixels[i]) continue;
      if (first < 0) first = static_cast<int>(i);
      ++differing;
    }
    if (differing != 0) {
      const std::string actual_path = testing::TempDir() + "graph_small_actual.png";
      save_png(actual_path, actual, error);
      ADD_FAILURE() << differing << " pixels differ, the first at x " << first % actual.width << ", y "
                    << screen_layout.plot_top + first / actual.width << "; this run's image: " << actual_path;
    }
  }
}
