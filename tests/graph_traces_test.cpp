// Where each trace of one graph column lands: scales, clamps, NaN, the
// satellite trace, and the change bars that break the traces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/video.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"
#include "support/plot_support.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

constexpr int X = 5;  // a column without grid marks: only the top and bottom edges
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

struct TraceCase {
  const char* name;
  char size;
  Sample sample;
  bool osc_on;
  float locked_dac_ref, locked_temp_ref;  // 0: floating references
  uint8_t colour;
  std::vector<int> rows;  // of column X in that colour, inside the frame
};

// Medium: plot_top 468, centre line 617, lowest centre-based row 766.
// Small: plot_top 408, plot_height 192.
const TraceCase trace_cases[] = {
    {"Pps2nsIsOneDivisionUp", 'm', {.pps = 2}, false, 0, 0, MAGENTA, {587}},
    {"PpsMinus2nsIsOneDivisionDown", 'm', {.pps = -2}, false, 0, 0, MAGENTA, {647}},
    {"PpsMinus200nsHeldAtTheLowestRow", 'm', {.pps = -200}, false, 0, 0, MAGENTA, {766}},
    {"PpsNaNDrawnAtTheLowestRow", 'm', {.pps = NaN}, false, 0, 0, MAGENTA, {766}},
    {"PpsNaNDrawnAtTheLowestRowSmall", 's', {.pps = NaN}, false, 0, 0, MAGENTA, {598}},
    {"Osc25pptIsOneDivisionUp", 'm', {.osc = 0.025f}, true, 0, 0, GREY, {587}},
    {"OscOffWhenSwitchedOff", 'm', {.osc = 0.025f}, false, 0, 0, GREY, {}},
    {"OscMinus1ppbHeldAtTheLowestRow", 'm', {.osc = -1}, true, 0, 0, GREY, {766}},
    // 2^-14 V = 61.035 uV above the reference: 36.6 pixels.
    {"DacAboveItsLockedReference", 'm', {.dac = 1.0f + 0x1p-14f}, false, 1.0f, 0, GREEN, {580}},
    // 0.125 degrees above the reference: 37.5 pixels.
    {"TempAboveItsLockedReference", 'm', {.temp = 25.125f}, false, 0, 25.0f, YELLOW, {579}},
    {"TempBelowItsLockedReferenceHeld", 'm', {.temp = 20.0f}, false, 0, 25.0f, YELLOW, {766}},
    // A floating reference starts from the live value: the trace is centred.
    {"DacCentredOnAFloatingReference", 'm', {.dac = 0.7f}, false, 0, 0, GREEN, {}},
    {"TwelveSatellitesSmall", 's', {.sats = 12}, false, 0, 0, LIGHT_CYAN, {414}},
    {"NoSatellitesSixPixelsAboveTheBottom", 's', {.sats = 0}, false, 0, 0, LIGHT_CYAN, {594}},
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class TraceRow : public testing::TestWithParam<TraceCase> {};

TEST_P(TraceRow, LandsOnItsRow) {
  const TraceCase& c = GetParam();
  start_graph(c.size);
  graph.show_osc_graph = c.osc_on;
  if (c.locked_dac_ref != 0 || c.locked_temp_ref != 0) {
    graph.float_zero_ref = false;
    graph.dac_zero_ref = c.locked_dac_ref;
    graph.temp_zero_ref = c.locked_temp_ref;
  }
  add_sample(c.sample, X + 1);
  EXPECT_EQ(rows_with(X, c.colour), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Graph, TraceRow, testing::ValuesIn(trace_cases),
                         [](const testing::TestParamInfo<TraceCase>& i) { return std::string(i.param.name); });

TEST(GraphTraces, ValuesOffScaleAreHeldInsideTheFrame) {
  // +infinity and huge values sit on the top edge, never above it.
  start_graph('m');
  graph.show_osc_graph = true;
  add_sample({.pps = INF, .osc = 1e30f}, X + 1);
  EXPECT_EQ(pixel_at(X, 468), MAGENTA);  // PPS drawn after OSC
  EXPECT_EQ(pixel_at(X, 467), 0);
  EXPECT_EQ(graph.last_osc_y, 468);
  EXPECT_EQ(graph.last_pps_y, 468);
}

TEST(GraphTraces, TwelveSatellitesAreHeldAtTheTopOnTheMediumLayout) {
  start_graph('m');
  add_sample({.sats = 12}, X + 1);
  EXPECT_EQ(pixel_at(X, 468), LIGHT_CYAN);  // 12 x 30 + 6 exceeds the 300-pixel height
  EXPECT_EQ(graph.last_sats_y, 468);
}

TEST(GraphTraces, SatelliteStepIsDrawnInsideItsColumn) {
  // Column 0 steps from the start position (6 above the bottom) to 12
  // satellites; the next column is a single point.
  start_graph('s');
  add_sample({.sats = 12}, 2);
  std::vector<int> step;
  for (int y = 414; y <= 594; ++y)
    if (y != centre_y()) step.push_back(y);  // the temperature trace covers the centre line
  std::vector<int> cyan = rows_with(0, LIGHT_CYAN);
  EXPECT_EQ(cyan, step);
  EXPECT_EQ(rows_with(1, LIGHT_CYAN), std::vector<int>{414});
}

TEST(GraphTraces, SatelliteTraceSwitchedOff) {
  start_graph('s');
  graph.show_sat_graph = false;
  add_sample({.sats = 12}, X + 1);
  EXPECT_TRUE(rows_with(X, LIGHT_CYAN).empty());
  EXPECT_EQ(graph.last_sats_y, 414);  // still followed, so switching it on continues from here
}

TEST(GraphTraces, SatelliteChangeDrawsBarsAndBreaksTheTraces) {
  struct Case {
    uint8_t change;
    std::vector<int> pps_col4, pps_col5;
  };
  // PPS 0 for five columns, then 4 ns (two divisions up, row 557).
  std::vector<int> joined;
  for (int y = 588; y <= 616; ++y) joined.push_back(y);
  const Case cases[] = {
      {0x85, {}, {557}},      // a dot, not joined to column 4
      {0x00, joined, {}},     // a line from column 4 (filled below)
  };
  for (const Case& c : cases) {
    start_graph('m');
    add_sample({}, X);
    add_sample({.pps = 4, .sat_change = c.change});
    EXPECT_EQ(rows_with(X - 1, MAGENTA), c.pps_col4) << int(c.change);
    if (c.change) {
      EXPECT_EQ(rows_with(X, MAGENTA), c.pps_col5);
      const std::vector<int> bars{469, 470, 471, 614, 615, 616, 618, 619, 620, 764, 765, 766};
      EXPECT_EQ(rows_with(X, LIGHT_RED), bars);  // the centre row is under the temperature trace
    } else {
      EXPECT_GT(rows_with(X, MAGENTA).size(), 1u);
      EXPECT_TRUE(rows_with(X, LIGHT_RED).empty());
    }
  }
}

TEST(GraphTraces, EntriesAreAveragedOverThePlotInterval) {
  struct Case {
    float interval;
    int samples;  // that complete one entry
    Sample sample;
    uint8_t colour;
    int row;
  };
  const Case cases[] = {
      {2.5f, 3, {.pps = 2}, MAGENTA, 617 - 36},    // 6 ns over 2.5 s: 2.4 ns
      {10.0f, 10, {.pps = 2}, MAGENTA, 617 - 30},
      {10.0f, 10, {.osc = 0.025f}, GREY, 617 - 30},  // averaging 25 ppt: one division
  };
  for (const Case& c : cases) {
    run_switches.plot_interval = c.interval;
    start_graph('m');
    graph.show_osc_graph = true;
    add_sample(c.sample, c.samples - 1);
    EXPECT_EQ(plot.plot_q_count, 0) << c.interval;
    add_sample(c.sample);
    EXPECT_EQ(plot.plot_q_count, 1) << c.interval;
    add_sample(c.sample, 4 * c.samples);
    EXPECT_EQ(rows_with(4, c.colour), std::vector<int>{c.row}) << c.interval;
  }
}

}  // namespace
