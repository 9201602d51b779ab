// The plot history ring: completing entries, wrapping, the satellite-change
// marks, the debug line, and the held and live views.
#include <gtest/gtest.h>

#include "display/video.h"
#include "platform/scripted_console.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"
#include "support/plot_support.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

bool drawn(int column) { return !rows_with(column, MAGENTA).empty(); }

}  // namespace

TEST(PlotQueue, IntervalDecidesWhichSampleCompletesAnEntry) {
  struct Case {
    float interval;
    int samples;
  };
  // 2.5: the third sample, as 1 and 2 are less than 2.5. 40000 s needs
  // more samples than a 16-bit count can hold.
  for (const Case c : {Case{1.0f, 1}, Case{10.0f, 10}, Case{2.5f, 3}, Case{40000.0f, 40000}}) {
    run_switches.plot_interval = c.interval;
    start_graph('m');
    add_sample({.pps = 1}, c.samples - 1);
    EXPECT_EQ(plot.plot_q_count, 0) << c.interval;
    EXPECT_EQ(plot.plot_q_samples, c.samples - 1) << c.interval;
    add_sample({.pps = 1});
    EXPECT_EQ(plot.plot_q_count, 1) << c.interval;
    EXPECT_EQ(plot.plot_q_in, 1) << c.interval;
    EXPECT_EQ(plot.plot_q_samples, 0) << c.interval;
    EXPECT_FLOAT_EQ(plot.plot_q[0].pps_sum, static_cast<float>(c.samples)) << c.interval;
    EXPECT_EQ(plot.plot_column, 1) << c.interval;
  }
}

TEST(PlotQueue, SatelliteChangesWithinOneEntryAreOred) {
  run_switches.plot_interval = 3.0f;
  start_graph('m');
  add_sample({.sats = 5, .sat_change = 0x85});
  add_sample({.sats = 10, .sat_change = 0x8A});
  add_sample({.sats = 9});
  EXPECT_EQ(plot.plot_q[0].sat_change, 0x8F);
  EXPECT_EQ(plot.plot_q[0].sats, 9);  // the count at the last sample
  add_sample({.sats = 9}, 3);
  EXPECT_EQ(plot.plot_q[1].sat_change, 0);
}

TEST(PlotQueue, WrapsAfter10800EntriesAndClearsEachReusedSlot) {
  start_graph('s');
  add_sample({.pps = -2, .dac = 1, .sats = 8}, PLOT_Q_SIZE - 1);
  EXPECT_FALSE(plot.plot_q_wrapped);
  EXPECT_EQ(plot.plot_q_count, PLOT_Q_SIZE - 1);
  EXPECT_EQ(plot.plot_q_out, 0);

  add_sample({.pps = -2, .dac = 1, .sats = 8});
  EXPECT_TRUE(plot.plot_q_wrapped);
  EXPECT_EQ(plot.plot_q_count, PLOT_Q_SIZE);
  EXPECT_EQ(plot.plot_q_in, 0);
  EXPECT_EQ(plot.plot_q_out, 1);  // 10799 completed entries and the slot being filled
  EXPECT_EQ(plot.plot_q[0].dac_sum, 0.0f);
  EXPECT_EQ(plot.plot_q[0].sats, 0);

  add_sample({.pps = 2, .dac = 1});  // the newest entry, one division up
  EXPECT_EQ(plot.plot_q_count, PLOT_Q_SIZE);
  EXPECT_EQ(plot.plot_q_in, 1);
  EXPECT_EQ(plot.plot_q_out, 2);
  EXPECT_EQ(plot.plot_q[1].dac_sum, 0.0f);

  // The live graph kept shifting: after the first 800 entries one shift
  // every 120, so 10801 entries leave the next column at 680 + 41.
  EXPECT_EQ(plot.plot_column, 721);
  EXPECT_EQ(pixel_at(720, centre_y() - 30), MAGENTA);

  // Back to live: the 680 newest entries, the newest in column 679.
  plot_live();
  EXPECT_EQ(plot.plot_start, PLOT_Q_SIZE - 1 - 680);
  EXPECT_EQ(plot.plot_column, 680);
  EXPECT_EQ(pixel_at(679, centre_y() - 30), MAGENTA);
  EXPECT_FALSE(drawn(680));
}

TEST(PlotQueue, DebugLineShowsTheQueueState) {
  run_switches.plot_debug = true;
  start_graph('m');
  add_sample({}, 3);
  EXPECT_EQ(text_at(21, 0, 40), "out=0 in=2 start=0 col=2 count=2        ");
  EXPECT_EQ(colour_at(21, 0), LIGHT_RED);
}

TEST(PlotView, ScrollPositionsAreClampedWithTheBell) {
  ScriptedConsole console;
  set_console(&console);
  struct Case {
    int entries;
    int32_t request, held;
    int bells;
  };
  const Case cases[] = {
      {50, -1024, 0, 1},  // PG UP in the live view
      {50, 51, 40, 1},    // past the newest entry: ten before it
      {5, 6, 0, 1},       // ... but never before the oldest
      {50, 50, 50, 0},    // exactly the count: an empty graph
      {50, 20, 20, 0},
      {50, 0, 0, 0},
  };
  for (const Case& c : cases) {
    start_graph('m');
    add_sample({.pps = 2}, c.entries);
    const int bells = console.bells;
    plot_scroll_to(c.request);
    EXPECT_EQ(console.bells - bells, c.bells) << c.entries << " " << c.request;
    EXPECT_TRUE(plot.plot_scrolled);
    EXPECT_EQ(plot.plot_scroll_pos, c.held) << c.request;
    EXPECT_EQ(plot.plot_start, c.held) << c.request;
    EXPECT_EQ(plot.plot_column, c.entries - c.held) << c.request;
    EXPECT_EQ(drawn(0), c.held < c.entries) << c.request;
  }
  set_console(nullptr);
}

TEST(PlotView, HeldGraphDrawsNewEntriesWhileThereIsRoomButNeverShifts) {
  start_graph('m');
  add_sample({.pps = 2}, 1000);
  plot_scroll_to(0);
  EXPECT_EQ(plot.plot_column, 1000);
  add_sample({.pps = 2}, 30);
  EXPECT_EQ(plot.plot_column, 1023);  // the last column stays empty
  EXPECT_EQ(plot.plot_start, 0);
  EXPECT_TRUE(drawn(1022));
  EXPECT_FALSE(drawn(1023));
  EXPECT_EQ(plot.plot_q_count, 1030);

  // A full held window draws nothing new.
  plot_scroll_to(2);
  EXPECT_EQ(plot.plot_column, 1024);
  add_sample({.pps = -2});
  EXPECT_EQ(plot.plot_column, 1024);
  EXPECT_EQ(plot.plot_start, 2);
}

TEST(PlotView, ResetWhileHeldEmptiesTheHistoryAndStaysHeld) {
  start_graph('m');
  add_sample({.pps = 2}, 50);
  plot_scroll_to(20);
  reset_plot_q();
  EXPECT_TRUE(plot.plot_scrolled);
  EXPECT_EQ(plot.plot_scroll_pos, 20);
  EXPECT_EQ(plot.plot_start, 0);
  EXPECT_EQ(plot.plot_column, 0);
  EXPECT_EQ(plot.plot_q_count, 0);
  EXPECT_EQ(plot.plot_q_in, 0);
  EXPECT_FALSE(drawn(0));
  EXPECT_EQ(text_at(28, 85, 15), "Scroll: 20     ");

  add_sample({.pps = -2}, 3);  // the new history starts in column 0
  EXPECT_EQ(rows_with(0, MAGENTA), std::vector<int>{centre_y() + 30});
  EXPECT_EQ(plot.plot_column, 3);
}

TEST(PlotView, LiveViewShowsTheNewestEntriesWithRoomOnTheRight) {
  start_graph('m');
  add_sample({.pps = 2}, 3000);
  plot_scroll_to(100);
  EXPECT_EQ(text_at(28, 85, 17), "Scroll: 100      ");
  plot_live();
  EXPECT_FALSE(plot.plot_scrolled);
  EXPECT_EQ(plot.plot_scroll_pos, 0);
  EXPECT_EQ(plot.plot_start, 3000 - 904);
  EXPECT_EQ(plot.plot_column, 904);
  EXPECT_TRUE(drawn(903));
  EXPECT_FALSE(drawn(904));
  EXPECT_EQ(text_at(28, 85, 15), "PPS ADEV       ");

  // A short history starts at the oldest entry.
  start_graph('m');
  add_sample({.pps = 2}, 50);
  plot_live();
  EXPECT_EQ(plot.plot_start, 0);
  EXPECT_EQ(plot.plot_column, 50);
}

TEST(PlotView, AfterWrappingAPositionPastTheNewestEntryShowsAnEmptyGraph) {
  // A full ring holds 10799 completed entries, so positions 10799 and 10800
  // both lie past the newest; neither may wrap round to the oldest.
  start_graph('s');
  add_sample({.pps = 2}, PLOT_Q_SIZE + 5);
  for (const int32_t pos : {PLOT_Q_SIZE - 1, PLOT_Q_SIZE}) {
    plot_scroll_to(pos);
    EXPECT_EQ(plot.plot_column, 0) << pos;
    EXPECT_FALSE(drawn(0)) << pos;
  }
  plot_scroll_to(PLOT_Q_SIZE - 11);
  EXPECT_EQ(plot.plot_column, 10);
  plot_scroll_to(0);
  EXPECT_EQ(plot.plot_column, screen_layout.plot_width);
}
