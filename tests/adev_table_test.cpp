// The ADEV tables on screen (text and curve) and in the log at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "adev/adev_q.h"
#include "adev/adev_table.h"
#include "core/startup.h"
#include "display/video.h"
#include "keys/keys.h"
#include "log/log.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"
#include "support/adev_samples.h"
#include "support/tsip_bytes.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Builds a table without any samples, so a test can choose the deviations and scale ends itself.
// Taus follow adev_next_tau from 1, so three values get taus 1, 2 and 5. Kind and type keep their
// defaults, which the headings below show as PPS OADEV.
AdevTable table_of(std::initializer_list<float> values, float top = 1e-8f, float bottom = 1e-13f) {
  AdevTable t;
  int32_t tau = 1;
  for (float v : values) {
    // The term count is only a filler; no test using these tables checks it.
    t.row[t.rows++] = AdevRow{tau, v, 1000 - tau};
    tau = adev_next_tau(tau);
  }
  t.top = top;
  t.bottom = bottom;
  return t;
}

// Pixels of the colour in the plot area, where the curve is drawn (the
// table's text above it is drawn in the same colour).
int coloured_pixels(uint8_t colour) {
  int n = 0;
  for (int y = screen_layout.plot_top; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) n += pixel_at(x, y) == colour;
  return n;
}

}  // namespace

// Within a decade the position falls linearly with the value, not with its logarithm: 5e-9 is half
// of 1e-8 and gives -8 - 0.5 = -8.5, and 1e-9 gives -8 - 0.9 = -8.9. Just below a power of ten the
// next decade starts, so 9.9e-10 gives -9.01. Results stay between -8 and -14, and zero and
// negative values land on -14.
TEST(AdevDecadePos, LinearWithinEachDecade) {
  struct Case {
    float v, pos;
  };
  const Case cases[] = {
      {2e-8f, -8},        {1e-8f, -8},    {5e-9f, -8.5f},     {1e-9f, -8.9f},     {9.9e-10f, -9.01f},
      {2e-10f, -9.8f},    {1e-10f, -9.9f}, {5e-12f, -11.5f},  {1e-13f, -12.9f},   {1e-14f, -13.9f},
      {9.9e-15f, -14.0f}, {0, -14},        {-1e-9f, -14},
  };
  for (const Case& c : cases) EXPECT_NEAR(adev_decade_pos(c.v), c.pos, 1e-5) << c.v;
}

TEST(AdevShowTable, SmallScreenShortFormatWithoutClearing) {
  prepare_adev_screen('s');
  for (int k = 0; k < 20; ++k) add_adev_sample(k % 2, 0);
  draw_text(4, 80, GREY, "stale text");
  AdevTable t;
  // Over 20 samples OADEV has 20 - 2 * tau terms: 18, 16 and 10 for taus 1, 2 and 5, and none for
  // tau 10.
  ASSERT_EQ(adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t), 3);
  adev_show_table(t, 0, LIGHT_BLUE);
  EXPECT_EQ(row_text(0, 80, 18), "PPS OADEV: 20 pts ");
  // The second differences of 0, 1, 0, 1 are 2 ns in size, and 2 ns / sqrt(2) is 1.4142e-09.
  EXPECT_EQ(row_text(1, 80, 19), "    1 t 1.4142e-09 ");
  EXPECT_EQ(row_text(2, 80, 8), "    2 t ");
  EXPECT_EQ(row_text(3, 80, 8), "    5 t ");
  EXPECT_EQ(row_text(4, 80, 10), "stale text");
  EXPECT_EQ(cell_at(0, 1, 80).colour, LIGHT_BLUE);
  EXPECT_EQ(row_text(1, 79, 1), " ");

  // ADEV has 19 / tau - 1 terms, which leaves 2 at tau 5. That is below the minimum of 4, so the
  // table is a row shorter than the one on screen.
  ASSERT_EQ(adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_ADEV, t), 2);
  adev_show_table(t, 0, LIGHT_BLUE);
  EXPECT_EQ(row_text(0, 80, 18), "PPS ADEV: 20 pts  ");  // no stale character of the longer heading
  EXPECT_EQ(row_text(3, 80, 8), "    5 t ");            // the lines below stay
}

TEST(AdevShowTable, LargerScreensLongFormatAndBlankingOfShrunkTables) {
  for (char size : {'m', 'l'}) {
    prepare_adev_screen(size);
    // The OSC series repeats every 3 samples and no tau in the table is a multiple of 3, so no
    // deviation vanishes. A zero would print as e+00 and fail the search for "e-" below.
    for (int k = 0; k < 22000; ++k) add_adev_sample(k % 2, (k % 3) * 0.1);
    AdevTable t;
    ASSERT_EQ(adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_OADEV, t), 13);
    adev_show_table(t, 14, BROWN);
    EXPECT_EQ(row_text(14, 87, 27), "OSC OADEV over 22000 points");
    EXPECT_EQ(row_text(15, 84, 14), "       1 tau  ");
    EXPECT_EQ(row_text(27, 84, 14), "   10000 tau  ");
    EXPECT_NE(row_text(27, 98, 10).find("e-"), std::string::npos);
    EXPECT_EQ(row_text(27, 108, 12), " (n=2000)   ");
    EXPECT_EQ(cell_at(0, 27, 100).colour, BROWN);

    ASSERT_EQ(adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_ADEV, t), 11);
    adev_show_table(t, 14, BROWN);
    EXPECT_EQ(row_text(14, 87, 27), "OSC ADEV over 22000 points ");  // no stale "s" of OADEV
    EXPECT_EQ(row_text(25, 84, 14), "    2000 tau  ");
    EXPECT_EQ(row_text(26, 84, 40), std::string(40, ' '));
    EXPECT_EQ(row_text(27, 84, 40), std::string(40, ' '));
  }
}

TEST(AdevShowTable, TextModeDrawsNothing) {
  run_switches.text_mode = 2;
  prepare_adev_screen('m');
  // Two rows are needed here: a single row has no curve in graphics mode either, and the pixel
  // count would prove nothing.
  adev_show_table(table_of({2e-9f, 1e-10f}), 0, LIGHT_BLUE);
  EXPECT_EQ(row_text(0, 80, 40), std::string(40, ' '));
  EXPECT_EQ(coloured_pixels(LIGHT_BLUE), 0);
}

TEST(AdevShowTable, CurveRowsAndSpacing) {
  prepare_adev_screen('m');
  const int y0 = screen_layout.plot_top;
  // top 1e-8 (-8) and bottom 1e-13 (-12.9): 2e-9 lies at -8.8, 1e-10 at -9.9,
  // so 300 * 0.8 / 4.9 and 300 * 1.9 / 4.9 pixels down, truncated.
  adev_show_table(table_of({2e-9f, 1e-10f, 1e-10f}), 0, LIGHT_BLUE);
  // 300 * 0.8 / 4.9 is 48.98, so a curve at 48 and nothing at 49 tells truncation from rounding.
  // Rows are 60 pixels apart whatever their tau.
  EXPECT_EQ(pixel_at(0, y0 + 48), 9);
  EXPECT_EQ(pixel_at(0, y0 + 49), 0);
  EXPECT_EQ(pixel_at(60, y0 + 116), 9);
  EXPECT_EQ(pixel_at(60, y0 + 117), 0);
  EXPECT_EQ(pixel_at(120, y0 + 116), 9);
  EXPECT_EQ(pixel_at(121, y0 + 116), 0);  // the curve ends at the last row

  // Small screen: h60 = 180 below a margin of 6; top 1e-9 (-8.9), bottom
  // 1e-12 (-11.9). 5e-9 would lie above the plot and is held at its top edge.
  prepare_adev_screen('s');
  const int ys = screen_layout.plot_top;
  adev_show_table(table_of({5e-9f, 1e-10f}, 1e-9f, 1e-12f), 0, BROWN);
  // Unclamped, 5e-9 at -8.5 would lie 0.4 decades above the top, at 6 - 24 = -18 pixels.
  EXPECT_EQ(pixel_at(0, ys), 6);
  EXPECT_EQ(pixel_at(60, ys + 6 + 60), 6);  // -9.9 is one decade, a third of 180 pixels, down
}

TEST(AdevShowTable, NoCurveWhilePlotAreaIsCovered) {
  prepare_adev_screen('m');
  pending_key = '?';
  adev_show_table(table_of({2e-9f, 1e-10f}), 0, LIGHT_BLUE);
  EXPECT_EQ(coloured_pixels(LIGHT_BLUE), 0);
  // Only the curve is held back; the table's text is still drawn.
  EXPECT_EQ(row_text(0, 87, 15), "PPS OADEV over ");
  // Cleared first, so that the missing curve below is due to the single row and not to the covered
  // plot.
  pending_key = 0;
  adev_show_table(table_of({2e-9f}), 0, LIGHT_BLUE);
  EXPECT_EQ(coloured_pixels(LIGHT_BLUE), 0);  // a single row has no curve
}

// Runs the real shutdown and compares the whole log, in graphics and in text mode, since text mode
// stops the drawing but not the logging. Both passes must report 30 points, so neither may see the
// other's samples.
TEST(AdevLogTable, ExitWritesFourTablesInOrder) {
  for (bool text_mode : {false, true}) {
    run_switches.text_mode = text_mode ? 2 : 0;
    prepare_adev_screen('m');
    for (int k = 0; k < 30; ++k) add_adev_sample(k % 2, k % 2 ? 1 : -1);
    const std::string path = write_temp_file(text_mode ? "adev_exit_text.log" : "adev_exit.log", "");
    log_state.log_file = std::fopen(path.c_str(), "a");
    ASSERT_NE(log_state.log_file, nullptr);
    testing::internal::CaptureStdout();
    // The test does not close the log itself, so reading it back relies on shutdown having written
    // everything out.
    shutdown();
    testing::internal::GetCapturedStdout();
    const Bytes b = read_file(path);
    const std::string log(b.begin(), b.end());
    // The series repeats every 2 samples, so even taus give 0. At tau 5 the second differences are
    // as large as at tau 1 and the division by tau gives 1.4142e-09 / 5 = 2.8284e-10. ADEV stops
    // at tau 5 because tau 10 has 29 / 10 - 1 = 1 term, while OADEV still has 10.
    const std::string want =
        "#\n"
        "#  PPS ADEV over 30 points - sample period=1 secs\n"
        "#        1 tau  1.4142e-09 (n=28)\n"
        "#        2 tau  0.0000e+00 (n=13)\n"
        "#        5 tau  2.8284e-10 (n=4)\n"
        "#\n"
        "#  OSC OADEV over 30 points - sample period=1 secs\n"
        "#        1 tau  2.8284e-07 (n=28)\n"
        "#        2 tau  0.0000e+00 (n=26)\n"
        "#        5 tau  5.6569e-08 (n=20)\n"
        "#       10 tau  0.0000e+00 (n=10)\n"
        "#\n"
        "#  OSC ADEV over 30 points - sample period=1 secs\n"
        "#        1 tau  2.8284e-07 (n=28)\n"
        "#        2 tau  0.0000e+00 (n=13)\n"
        "#        5 tau  5.6569e-08 (n=4)\n"
        "#\n"
        "#  PPS OADEV over 30 points - sample period=1 secs\n"
        "#        1 tau  1.4142e-09 (n=28)\n"
        "#        2 tau  0.0000e+00 (n=26)\n"
        "#        5 tau  2.8284e-10 (n=20)\n"
        "#       10 tau  0.0000e+00 (n=10)\n";
    EXPECT_EQ(log, want) << (text_mode ? "text mode" : "graphics");
    EXPECT_EQ(counters.log_write_errors, 0u);
  }
}

TEST(AdevLogTable, EmptyTableAndFailedWrites) {
  prepare_adev_screen('m');
  const std::string path = write_temp_file("adev_empty.log", "");
  log_state.log_file = std::fopen(path.c_str(), "a");
  // A table without rows still writes its separator and heading.
  adev_log_table(table_of({}));
  std::fclose(log_state.log_file);
  const Bytes b = read_file(path);
  EXPECT_EQ(std::string(b.begin(), b.end()), "#\n#  PPS OADEV over 0 points - sample period=1 secs\n");

  log_state.log_file = std::fopen(path.c_str(), "r");  // every write fails
  adev_log_table(table_of({1e-9f, 2e-9f}));
  std::fclose(log_state.log_file);
  // The closed file must not stay in log_file, because a null pointer is what marks that there is
  // no log.
  log_state.log_file = nullptr;
  // One error is counted for each line that fails: separator, heading and two rows. The earlier
  // successful writes added none.
  EXPECT_EQ(counters.log_write_errors, 4u);
  adev_log_table(table_of({1e-9f}));  // no log: nothing, no error
  EXPECT_EQ(counters.log_write_errors, 4u);
}
