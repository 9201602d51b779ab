// The screen layouts chosen by the video size option.
#include <gtest/gtest.h>

#include <cstring>

#include "core/options.h"
#include "display/video.h"
#include "screen/graph.h"
#include "screen/layout.h"

using namespace vdoc;

namespace {

// Checks the geometry that each video size option produces. Each table row pairs an option with
// the expected layout and graph positions. For each row the test resets the global options, parses
// the argument if there is one, and calls compute_layout(), whose results it reads from the
// globals screen_layout, graph and screen. The blank line is filled last, because its length is
// compared with the layout's column count.
struct LayoutCase {
  const char* arg;  // the /v option, or nullptr for none
  ScreenLayout layout;
  // The traces start at the plot's centre line, plot_top + plot_center: 408 + 95 = 503 for /vs.
  // The satellite value is six pixels above the bottom: 600 - 6 = 594.
  int16_t last_trace_y, last_sats_y;
};

// mode, width, height, char w/h, cols, rows, plot left/top/width/height/center,
// shift, satellite scale, filter row/col.
const LayoutCase layout_cases[] = {
    {"/vs", {259, 800, 600, 8, 16, 100, 38, 0, 408, 800, 192, 95, 120, 15, 18, 66}, 503, 594},
    {"/vS", {259, 800, 600, 8, 16, 100, 38, 0, 408, 800, 192, 95, 120, 15, 18, 66}, 503, 594},
    {nullptr, {261, 1024, 768, 8, 16, 128, 48, 0, 468, 1024, 300, 149, 120, 30, 19, 66}, 617, 762},
    {"/vm", {261, 1024, 768, 8, 16, 128, 48, 0, 468, 1024, 300, 149, 120, 30, 19, 66}, 617, 762},
    {"/v", {261, 1024, 768, 8, 16, 128, 48, 0, 468, 1024, 300, 149, 120, 30, 19, 66}, 617, 762},
    {"/vx", {261, 1024, 768, 8, 16, 128, 48, 0, 468, 1024, 300, 149, 120, 30, 19, 66}, 617, 762},
    {"/vl", {263, 1280, 960, 8, 16, 160, 60, 0, 468, 1280, 492, 245, 120, 30, 19, 66}, 713, 954},
    {"/VL", {263, 1280, 960, 8, 16, 160, 60, 0, 468, 1280, 492, 245, 120, 30, 19, 66}, 713, 954},
};

}  // namespace

TEST(ScreenLayout, TableOfLayouts) {
  for (const LayoutCase& c : layout_cases) {
    const char* name = c.arg ? c.arg : "(none)";
    // Options are global, so without this reset the row with no argument would keep the small size
    // set by /vS before it.
    options = Options{};
    if (c.arg) {
      ASSERT_EQ(parse_option(c.arg), 0) << name;
    }
    compute_layout();
    const ScreenLayout& l = screen_layout;
    const ScreenLayout& e = c.layout;
    EXPECT_EQ(l.graphics_mode, e.graphics_mode) << name;
    EXPECT_EQ(l.screen_width, e.screen_width) << name;
    EXPECT_EQ(l.screen_height, e.screen_height) << name;
    EXPECT_EQ(l.char_width, e.char_width) << name;
    EXPECT_EQ(l.char_height, e.char_height) << name;
    EXPECT_EQ(l.text_cols, e.text_cols) << name;
    // A partly visible row counts: 600 / 16 = 37.5, and the table expects 38.
    EXPECT_EQ(l.text_rows, e.text_rows) << name;
    EXPECT_EQ(l.plot_left, e.plot_left) << name;
    EXPECT_EQ(l.plot_top, e.plot_top) << name;
    EXPECT_EQ(l.plot_width, e.plot_width) << name;
    EXPECT_EQ(l.plot_height, e.plot_height) << name;
    // The centre is (plot_height - 1) / 2 rounded down: 192 gives 95.
    EXPECT_EQ(l.plot_center, e.plot_center) << name;
    EXPECT_EQ(l.plot_shift, e.plot_shift) << name;
    EXPECT_EQ(l.sat_count_scale, e.sat_count_scale) << name;
    EXPECT_EQ(l.filter_row, e.filter_row) << name;
    EXPECT_EQ(l.filter_col, e.filter_col) << name;
    for (int16_t y : {graph.last_osc_y, graph.last_pps_y, graph.last_dac_y, graph.last_temp_y})
      EXPECT_EQ(y, c.last_trace_y) << name;
    EXPECT_EQ(graph.last_sats_y, c.last_sats_y) << name;

    // The pixel surface follows the layout, even when it is computed again.
    EXPECT_EQ(screen.width, e.screen_width) << name;
    EXPECT_EQ(screen.height, e.screen_height) << name;
    EXPECT_EQ(screen.pixels.size(), static_cast<size_t>(e.screen_width) * e.screen_height) << name;

    fill_blank_line();
    EXPECT_EQ(std::strlen(blank_line), static_cast<size_t>(e.text_cols)) << name;
    // Together with the length check, this proves that the line holds nothing but spaces.
    EXPECT_EQ(std::strspn(blank_line, " "), static_cast<size_t>(e.text_cols)) << name;
  }
}
