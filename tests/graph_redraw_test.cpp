// The whole graph: frame and grid, labels, the shift at the right edge, the
// zero references, and where nothing may be drawn.
#include <gtest/gtest.h>

#include <vector>

#include "adev/adev_file.h"
#include "display/video.h"
#include "keys/keys.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"
#include "support/harness.h"
#include "support/plot_support.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

struct Dot {
  int x, y;
  uint8_t colour;
};

struct Label {
  int row, col;
  const char* text;
  uint8_t colour;
};

void expect_labels(const std::vector<Label>& labels) {
  for (const Label& l : labels) {
    const std::string text = l.text;
    EXPECT_EQ(text_at(l.row, l.col, static_cast<int>(text.size())), text) << l.row << "," << l.col;
    EXPECT_EQ(colour_at(l.row, l.col), l.colour) << text;
  }
}

}  // namespace

TEST(GraphAxes, FrameGridAndTicksOnTheMediumLayout) {
  // Centre line 617, top edge 468, bottom edge 767, right edge 1023.
  start_graph('m');
  redraw_plot();
  const Dot dots[] = {
      {500, 468, GREY},       {500, 767, GREY},       {505, 617, 0},
      {60, 469, GREY},        {60, 471, GREY},        {60, 472, 0},        {60, 764, GREY},  // major ticks
      {60, 617, GREY},        {59, 617, GREY},        {61, 617, GREY},     {60, 616, GREY},  // cross on the centre
      {60, 587, DARK_GREY},   {59, 587, GREY},        {60, 586, GREY},     // cross under a grey dot
      {60, 611, DARK_GREY},   {180, 611, LIGHT_CYAN},       {180, 593, LIGHT_CYAN},    {60, 614, 0},     // dotted verticals
      {10, 469, GREY},        {10, 617, DARK_GREY},   {10, 766, GREY},     {10, 470, 0},     // minor ticks
      {10, 587, LIGHT_CYAN},        {10, 557, DARK_GREY},   {10, 527, LIGHT_CYAN},     {10, 647, LIGHT_CYAN},  // dotted divisions
      {5, 617, 0},            {5, 587, 0},
      {0, 611, GREY},         {1, 611, GREY},         {2, 611, 0},         {3, 587, GREY},   // left edge ticks
      {1, 612, 0},            {1023, 612, GREY},      {1022, 611, GREY},   {1020, 587, GREY},
      {1019, 611, 0},         {1021, 611, 0},
  };
  for (const Dot& d : dots) EXPECT_EQ(pixel_at(d.x, d.y), d.colour) << d.x << "," << d.y;
}

TEST(GraphAxes, LabelsFollowTheSwitchesAndTheView) {
  start_graph('m');
  redraw_plot();
  // Row 28 is the label row of the medium layout, row 27 the one above it.
  expect_labels({
      {28, 0, "  ", GREY},
      {28, 2, "OSC (25.0 ppt/div)", DARK_GREY},
      {28, 22, "PPS (2.0 ns/div)", MAGENTA},
      {28, 40, "DAC (50.0 uV/div)", GREEN},
      {28, 59, "TEMP (100.0 m\xF8" "C/div)", YELLOW},
      {27, 40, "ref~(0.000000 V)", GREEN},
      {27, 59, " ref~(0.000000 \xF8" "C)", YELLOW},
      {27, 2, "Satellite count", LIGHT_CYAN},
      {28, 85, "PPS ADEV       ", LIGHT_BLUE},
      {28, 100, "OSC ADEV", BROWN},
  });

  graph.show_osc_graph = true;
  graph.show_sat_graph = false;
  graph.float_zero_ref = false;
  graph.dac_zero_ref = 1.5f;
  graph.temp_zero_ref = -3.25f;
  add_sample({.dac = 1.5f, .temp = -3.25f}, 1023);
  EXPECT_EQ(text_at(28, 0, 2), "  ");
  add_sample({.dac = 1.5f, .temp = -3.25f});  // the shift redraws: a full screen of history
  expect_labels({
      {28, 0, "\x1B ", GREY},
      {28, 2, "OSC (25.0 ppt/div)", GREY},
      {27, 40, "ref=(1.500000 V)", GREEN},
      {27, 59, " ref=(-3.250000 \xF8" "C)", YELLOW},
      {27, 2, "Satellite count", DARK_GREY},
  });

  adev_mode.adev_from_file = true;
  redraw_plot();
  EXPECT_EQ(text_at(28, 85, 23), std::string(23, ' '));
}

TEST(GraphAxes, SmallLayoutHasNoRoomForScrollOrAdevHeadings) {
  start_graph('s');
  plot_scroll_to(0);
  EXPECT_EQ(text_at(24, 2, 3), "OSC");
  EXPECT_EQ(text_at(24, 85, 15), std::string(15, ' '));
  EXPECT_EQ(text_at(23, 2, 9), "Satellite");
}

TEST(GraphRedraw, MediumLayoutShiftsAtTheRightEdge) {
  // Entry 120 is the only one above the centre line; after the shift it is
  // the first of the 904 newest, in column 0.
  start_graph('m');
  add_sample({.pps = -2}, 120);
  add_sample({.pps = 2});
  add_sample({.pps = -2}, 1023 - 121);
  EXPECT_EQ(plot.plot_column, 1023);
  EXPECT_EQ(pixel_at(120, 587), MAGENTA);

  add_sample({.pps = -2});  // column 1023, the last one
  EXPECT_EQ(plot.plot_start, 120);
  EXPECT_EQ(plot.plot_column, 904);
  EXPECT_EQ(pixel_at(0, 587), MAGENTA);
  EXPECT_NE(pixel_at(120, 587), MAGENTA);
  EXPECT_EQ(rows_with(903, MAGENTA), std::vector<int>{647});
  for (int x = 904; x < 1024; ++x) {
    EXPECT_TRUE(rows_with(x, MAGENTA).empty()) << x;
    EXPECT_TRUE(rows_with(x, YELLOW).empty()) << x;
  }

  add_sample({.pps = -2});  // continues in column 904
  EXPECT_EQ(rows_with(904, MAGENTA), std::vector<int>{647});
  EXPECT_EQ(plot.plot_column, 905);
}

class ShiftPerLayout : public testing::TestWithParam<char> {};

TEST_P(ShiftPerLayout, KeepsWidthLess120Columns) {
  start_graph(GetParam());
  const int width = screen_layout.plot_width;
  add_sample({.pps = 2}, width - 1);
  EXPECT_EQ(plot.plot_start, 0);
  add_sample({.pps = 2});
  EXPECT_EQ(plot.plot_start, 120);
  EXPECT_EQ(plot.plot_column, width - 120);
  EXPECT_EQ(pixel_at(width - 121, centre_y() - 30), MAGENTA);
  EXPECT_TRUE(rows_with(width - 120, MAGENTA).empty());
  add_sample({.pps = 2}, 120);  // the next shift
  EXPECT_EQ(plot.plot_start, 240);
  EXPECT_EQ(plot.plot_column, width - 120);
}

INSTANTIATE_TEST_SUITE_P(Graph, ShiftPerLayout, testing::Values('s', 'm', 'l'));

TEST(GraphRedraw, FloatingReferencesFollowTheNewestVisibleEntry) {
  start_graph('m');
  for (int i = 1; i <= 3; ++i) add_sample({.dac = i * 1.0f, .temp = i * 10.0f});
  rcvr_status.last_dac_voltage = 9;
  rcvr_status.last_temperature = 90;
  redraw_plot();
  EXPECT_EQ(graph.dac_zero_ref, 3.0f);
  EXPECT_EQ(graph.temp_zero_ref, 30.0f);
  EXPECT_EQ(graph.last_dac_y, centre_y());

  // A full window: the second newest visible entry.
  start_graph('m');
  for (int i = 0; i < 1030; ++i) add_sample({.dac = i * 0.001f, .temp = 20});
  plot_scroll_to(0);
  EXPECT_FLOAT_EQ(graph.dac_zero_ref, 1022 * 0.001f);

  // Locked references keep their values.
  graph.float_zero_ref = false;
  graph.dac_zero_ref = 0.25f;
  plot_scroll_to(500);
  EXPECT_EQ(graph.dac_zero_ref, 0.25f);
  EXPECT_EQ(graph.temp_zero_ref, 20.0f);
}

TEST(GraphRedraw, TextModeDrawsNothing) {
  run_switches.text_mode = 2;
  start_graph('m');
  draw_axes();
  add_sample({.pps = 2, .sats = 8, .sat_change = 0x88}, 1100);
  redraw_plot();
  plot_scroll_to(0);
  plot_live();
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) ASSERT_EQ(pixel_at(x, y), 0) << x << "," << y;
  EXPECT_EQ(text_at(28, 2, 3), "   ");
  EXPECT_EQ(plot.plot_q_count, 1100);  // the history is still kept
}

TEST(GraphRedraw, NothingIsDrawnWhileAPromptCoversThePlotArea) {
  start_graph('m');
  add_sample({.pps = 2}, 10);
  draw_text(29, 0, LIGHT_RED, "This will Warm reset and self-test the unit");
  pending_key = 'w';
  const std::vector<uint8_t> before = screen.pixels;

  add_sample({.pps = -2}, 1100);  // a shift falls in here
  redraw_plot();
  draw_axes();
  plot_scroll_to(0);
  plot_live();
  EXPECT_TRUE(screen.pixels == before);
  EXPECT_EQ(text_at(29, 0, 9), "This will");

  // Closing the prompt redraws the newest entries.
  pending_key = 0;
  redraw_plot();
  EXPECT_EQ(text_at(29, 0, 9), "         ");
  EXPECT_EQ(plot.plot_column, 904);
  EXPECT_EQ(rows_with(903, MAGENTA), std::vector<int>{647});
}
