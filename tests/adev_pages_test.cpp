// The tables beside the graph stepping through the kinds of the live
// stability statistics (key v): headings, rows with their bounds and term
// counts as wide as the screen allows, thinned rows, and the way back to the
// ring's ADEV or OADEV.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "adev/adev_q.h"
#include "adev/adev_table.h"
#include "adev/stab_live_run.h"
#include "core/program_state.h"
#include "display/video.h"
#include "screen/graph.h"
#include "state/graph_state.h"
#include "state/run_switches.h"
#include "state/adev_mode.h"
#include "state/pending_key.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/screen_layout.h"
#include "support/key_session.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// One second's report as the supplemental report hands it on: a ring
// sample and a live reading. White phase noise of about 1 ns.
void run_seconds(long seconds) {
  uint32_t seed = 12345;
  for (long k = 0; k < seconds; ++k) {
    seed = seed * 1103515245u + 12345u;
    rcvr_status.year = 2027;
    rcvr_status.month = 1;
    rcvr_status.day = 2;
    rcvr_status.tow = static_cast<uint32_t>(1000 + k);
    rcvr_status.pps_offset = static_cast<float>((seed >> 16) % 2000) / 1000.0f - 1.0f;
    rcvr_status.osc_offset = rcvr_status.pps_offset * 0.01f;
    adev_add_sample();
    live_stability_sample();
  }
}

std::string row(int r, int col, int len) { return text_at(r, col, len); }

}  // namespace

TEST(AdevPages, KeyVStepsThroughEveryKindAndBack) {
  options.screen_size = 'm';
  KeySession keys;
  run_seconds(3000);
  for (int i = 0; i < ADEV_REFRESH_REPORTS; ++i) adev_update();
  EXPECT_EQ(row(0, 87, 26), "PPS OADEV over 3000 points");

  const char* const headings[] = {"ADEV", "OADEV", "MDEV", "TDEV", "HDEV", "OHDEV", "TOTDEV", "MTIE", "TIE rms"};
  for (const char* kind : headings) {
    keys.press('v');
    const std::string pps = std::string("PPS ") + kind + " over 3000 readings";
    const std::string osc = std::string("OSC ") + kind + " over 3000 readings";
    EXPECT_EQ(row(0, 87, static_cast<int>(pps.size()) + 1), pps + " ");
    EXPECT_EQ(row(14, 87, static_cast<int>(osc.size()) + 1), osc + " ");
  }
  keys.press('v');
  EXPECT_EQ(row(0, 87, 36), "PPS OADEV over 3000 points          ");
  EXPECT_EQ(row(14, 87, 36), "OSC OADEV over 3000 points          ");
  EXPECT_EQ(adev_mode.adev_live_kind, -1);
}
// The rows read back against the live table they come from, on each screen:
// the short format, then the 68 % bounds, then the term counts too; every
// other octave where the rows do not fit; kinds without bounds with their
// term counts.
TEST(AdevPages, RowsCarryBoundsAndTermsAsTheScreenAllows) {
  struct Case {
    char size;
    int col;  // the rows' column
    int kind_steps;
    StabKind kind;
    const char* format;  // tau, sigma, min, max, n in this order where shown
  };
  const Case cases[] = {
      {'s', 80, 3, StabKind::mdev, "%5ld t %.4le"},
      {'m', 84, 3, StabKind::mdev, "%8ld %.4le [%.2e %.2e]"},
      {'l', 84, 3, StabKind::mdev, "%8ld tau  %.4le [%.2e %.2e] (n=%ld)"},
      {'m', 84, 8, StabKind::mtie, "%8ld tau  %.4le (n=%ld)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    reset_program_state();
    options.screen_size = c.size;
    KeySession keys;
    run_seconds(40000);
    for (int k = 0; k < c.kind_steps; ++k) keys.press('v');
    const std::vector<StabPoint>& table = live_stability_table(0, c.kind);
    ASSERT_GE(table.size(), 14u);  // more than the 13 lines under the heading
    // Thinned to tau 1, 4, 16, ... and the longest.
    std::vector<StabPoint> shown;
    for (size_t j = 0; j < table.size(); ++j)
      if (j % 2 == 0 || j + 1 == table.size()) shown.push_back(table[j]);
    for (size_t j = 0; j < shown.size(); ++j) {
      const StabPoint& p = shown[j];
      char want[96];
      if (c.kind == StabKind::mtie)
        std::snprintf(want, sizeof want, c.format, static_cast<long>(p.tau), p.sigma, p.n);
      else if (p.min && p.max)
        std::snprintf(want, sizeof want, c.format, static_cast<long>(p.tau), p.sigma, *p.min, *p.max, p.n);
      else
        FAIL() << "no bounds at tau " << p.tau;
      EXPECT_EQ(row(1 + static_cast<int>(j), c.col, static_cast<int>(std::strlen(want)) + 1), std::string(want) + " ");
    }
    EXPECT_EQ(row(1 + static_cast<int>(shown.size()), c.col, 20), std::string(20, ' '));
    EXPECT_EQ(colour_at(1, c.col + 6), LIGHT_BLUE);
    EXPECT_EQ(colour_at(15, c.col + 6), BROWN);
  }
}

// Each point's bounds are a bar through it on the curve; the ring's curve
// has none.
TEST(AdevPages, CurveCarriesTheBoundsAsBars) {
  options.screen_size = 'm';
  KeySession keys;
  run_seconds(3000);
  auto bar_length = [](int x) {
    int n = 0;
    for (int y = screen_layout.plot_top; y < screen.height; ++y) n += pixel_at(x, y) == LIGHT_BLUE;
    return n;
  };
  keys.press('v');  // ADEV: tau 1, 2, 4, ... 60 pixels apart
  const int x_256 = screen_layout.plot_left + 8 * 60;
  EXPECT_GT(bar_length(x_256), 3);
  for (int k = 0; k < 9; ++k) keys.press('v');  // round to the ring's OADEV again
  ASSERT_EQ(adev_mode.adev_live_kind, -1);
  EXPECT_LE(bar_length(x_256), 1);
}

// Text mode has no tables beside a graph: v shows them on a page of their
// own, steps it through the kinds, and any other key closes it.
TEST(AdevPages, TextModeShowsThemOnAPageOfTheirOwn) {
  run_switches.text_mode = 2;
  KeySession keys;
  run_seconds(3000);
  keys.press('v');
  EXPECT_EQ(pending_key, 'v');
  EXPECT_TRUE(shows(1, 0, 0, "Live stability statistics over 3000 readings", LIGHT_BLUE));
  EXPECT_TRUE(shows(1, 3, 0, "PPS ADEV   tau s  sigma  [68 % bounds]", LIGHT_BLUE));
  EXPECT_TRUE(shows(1, 3, 40, "OSC ADEV", BROWN));
  const StabPoint& p = live_stability_table(0, StabKind::adev)[2];
  char want[64];
  std::snprintf(want, sizeof want, "%7ld %.4e [%.2e %.2e]", static_cast<long>(p.tau), p.sigma, *p.min, *p.max);
  EXPECT_TRUE(shows(1, 6, 0, want, LIGHT_BLUE));

  for (int k = 0; k < 7; ++k) keys.press('V');  // to MTIE: term counts, no bounds
  EXPECT_TRUE(shows(1, 3, 0, "PPS MTIE   tau s  sigma  (terms)       ", LIGHT_BLUE));
  keys.press('v');
  keys.press('v');  // after TIE rms: the ring's OADEV
  EXPECT_TRUE(shows(1, 0, 0, "OADEV of the newest 3000 samples", LIGHT_BLUE));
  EXPECT_TRUE(shows(1, 4, 0, "      1 ", LIGHT_BLUE));
  EXPECT_TRUE(shows(1, 4, 18, " (n=2998)", LIGHT_BLUE));

  const bool sat_graph = graph.show_sat_graph;
  keys.press('c');  // closes the page and does nothing else
  EXPECT_EQ(pending_key, 0);
  EXPECT_EQ(graph.show_sat_graph, sat_graph);
  EXPECT_EQ(adev_mode.adev_live_kind, -1);
}
