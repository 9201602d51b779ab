// The supplemental timing report: the measurement guards, a framing fault,
// the per-second counters and the first-report duties.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "adev/adev_file.h"
#include "adev/adev_q.h"
#include "log/log.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Feeds built reports through the main loop and checks what they leave in rcvr_status, adev_state,
// the screen and the log. A test builds its reports with the helpers below, sends them with run,
// and then reads those shared globals. SetUp prepares the program once per test, so a later run in
// the same test follows on from the earlier one. Options, periods and the log are set up before
// the run they are meant to affect.
class SupplementalTiming : public testing::Test {
 protected:
  TempFolder folder;
  void SetUp() override { prepare_program(); }
  static void run(const Bytes& reports) { run_main_loop(concat({sync_end, reports})); }
};

Primary at_second(uint8_t seconds) {
  Primary p;
  p.seconds = seconds;
  p.tow = 302400u + seconds;
  return p;
}

Supplemental measuring(float dac, float temperature) {
  Supplemental s;
  s.dac_voltage = dac;
  s.temperature = temperature;
  return s;
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

}  // namespace

// The first four rows pin the limits with both signs: 10 V and 100 degrees are still accepted,
// 10.01 V and 100.5 degrees are not. NaN and the infinities are refused as well, while a plain
// zero is a valid reading and replaces the 0.5 V.
TEST_F(SupplementalTiming, OutOfRangeVoltageAndTemperatureKeepTheLastAcceptedValue) {
  struct Case {
    float dac, temperature;
    float shown_dac, shown_temperature;
    const char* dac_text;
  };
  // Each case follows an accepted report of 0.5 V and 40 degrees.
  const Case cases[] = {
      {10.0f, 100.0f, 10.0f, 100.0f, "DAC:  10.000000 V"},
      {-10.0f, -100.0f, -10.0f, -100.0f, "DAC: -10.000000 V"},
      {10.01f, 100.5f, 0.5f, 40.0f, "DAC:   0.500000 V"},
      {-10.01f, -100.5f, 0.5f, 40.0f, "DAC:   0.500000 V"},
      {NaN, NaN, 0.5f, 40.0f, "DAC:   0.500000 V"},
      {INF, -INF, 0.5f, 40.0f, "DAC:   0.500000 V"},
      {0.0f, 0.0f, 0.0f, 0.0f, "DAC:   0.000000 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dac_text);
    // The accepted report goes first in each case, so a refused value shows up as 0.5 V and 40
    // degrees, not as zero or as what the previous case left.
    run(concat({supplemental(measuring(0.5f, 40.0f)), supplemental(measuring(c.dac, c.temperature))}));
    EXPECT_EQ(rcvr_status.dac_voltage, c.shown_dac);
    EXPECT_EQ(rcvr_status.temperature, c.shown_temperature);
    EXPECT_EQ(rcvr_status.last_dac_voltage, c.shown_dac);
    EXPECT_EQ(screen_text(1, 15, 17), c.dac_text);
  }
}

TEST_F(SupplementalTiming, NotFiniteOffsetsKeepTheLastOneAndAreCounted) {
  auto offsets = [](float pps, float osc) {
    Supplemental s;
    s.pps_offset = pps;
    s.osc_offset = osc;
    return supplemental(s);
  };
  // The two offsets are judged separately. The second report fails on both (count 2), the third
  // keeps 8.25 but takes 0.25 (count 3), and the fourth takes 1.5 but keeps 0.25 (count 4).
  run(concat({offsets(8.25f, 0.125f), offsets(NaN, INF), offsets(-INF, 0.25f), offsets(1.5f, NaN)}));
  EXPECT_EQ(rcvr_status.pps_offset, 1.5f);
  EXPECT_EQ(rcvr_status.osc_offset, 0.25f);
  EXPECT_EQ(rcvr_status.bad_offsets, 4u);
}

TEST_F(SupplementalTiming, OutOfRangeValuesOfTheFirstReportShowZero) {
  run(supplemental(measuring(10.01f, 100.5f)));
  EXPECT_EQ(screen_text(1, 15, 17), "DAC:   0.000000 V");
  // The literal is split because a hex escape swallows the hex digits that follow it, and C is
  // one.
  EXPECT_EQ(screen_text(2, 15, 18), "Temp:  0.000000 \xF8" "C");
}

TEST_F(SupplementalTiming, FramingFaultKeepsTheValuesButTheCountersRun) {
  // A period longer than the two reports sent keeps the tick from starting again, so it can be
  // read as a plain count.
  adev_mode.adev_period = 3;
  log_open();
  Supplemental first = measuring(0.75f, 41.5f);
  first.pps_offset = 8.25f;
  first.osc_offset = 0.125f;
  first.rcvr_mode = 4;
  Supplemental faulty = measuring(1.5f, 45.0f);
  faulty.pps_offset = -3.0f;
  faulty.rcvr_mode = 0;
  run(concat({primary(at_second(1)), supplemental(first), primary(at_second(2)), supplemental_with_fault(faulty)}));

  EXPECT_EQ(rcvr_status.dac_voltage, 0.75f);
  EXPECT_EQ(rcvr_status.pps_offset, 8.25f);
  EXPECT_EQ(rcvr_status.rcvr_mode, 4);
  EXPECT_EQ(adev_state.adev_tick, 2);  // both reports counted
  EXPECT_EQ(screen_text(1, 15, 17), "DAC:   0.750000 V");
  EXPECT_EQ(screen_text(7, 0, 20), "3D positioning      ");

  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 6u);  // header, a row, the mode line
  EXPECT_EQ(lines[4], "12:00:01  302401\t8.25e-09\t0.125000\t0.750000\t41.500000\t0 ");
  EXPECT_EQ(lines[5], "#! new reciever mode: 3D: at tow 302401");
  // The faulty second has no row: it would repeat the last values.
}

TEST_F(SupplementalTiming, AFaultyReportLeavesTheDueRowToTheNextReport) {
  options.log_interval = 2;
  log_open();
  // The row falls due at the first report, then every second one; the one
  // due at the faulty report comes with the next, after a line saying why
  // the faulty second has none.
  run(concat({primary(at_second(1)), supplemental(Supplemental{}), primary(at_second(2)),
              supplemental(Supplemental{}), primary(at_second(3)), supplemental_with_fault(Supplemental{}),
              primary(at_second(4)), supplemental(Supplemental{})}));
  const std::vector<std::string> lines = log_lines();
  ASSERT_GE(lines.size(), 7u);  // the stability record may note its own gap after
  EXPECT_EQ(lines[1], "#  12:00:01 GPS   17 Jun 2015 - interval 2 seconds");
  EXPECT_EQ(lines[4].substr(0, 8), "12:00:01");
  // Rows are due at seconds 1 and 3. Second 3 is faulty, so second 4 brings the row, and the note
  // names the tow of the last row written (302401) and of the report that ends the gap (302404).
  EXPECT_EQ(lines[5], "#! no rows since tow 302401: no data from the receiver: at tow 302404");
  EXPECT_EQ(lines[6].substr(0, 8), "12:00:04");
}

TEST_F(SupplementalTiming, AdevSamplesAreCountedOnlyFromLiveData) {
  adev_mode.adev_period = 5;
  run(concat({supplemental(Supplemental{}), supplemental(Supplemental{}), supplemental(Supplemental{})}));
  EXPECT_EQ(adev_state.adev_tick, 3);
  adev_mode.adev_period = 1;
  run(supplemental(Supplemental{}));
  EXPECT_EQ(adev_state.adev_tick, 0);  // due at once, and started again

  adev_mode.adev_from_file = true;
  run(concat({supplemental(Supplemental{}), supplemental(Supplemental{})}));
  EXPECT_EQ(adev_state.adev_tick, 0);
}

TEST_F(SupplementalTiming, FirstAcceptedReportSetsDiscipliningOnce) {
  Supplemental disabled;
  disabled.disc_mode = 6;
  // The faulty report goes first to show that it does not use up the first-report duty: the
  // setting is taken from the next one, whose mode 6 leaves disciplining off.
  run(concat({supplemental_with_fault(Supplemental{}), supplemental(disabled)}));
  EXPECT_FALSE(rcvr_status.disc_enabled);
  run(supplemental(Supplemental{}));  // later reports leave it to key d
  EXPECT_FALSE(rcvr_status.disc_enabled);
}

TEST_F(SupplementalTiming, PositionComesWithTheReport) {
  run(supplemental(Supplemental{}));
  EXPECT_DOUBLE_EQ(rcvr_status.latitude, -0.6594769622328258);
  EXPECT_DOUBLE_EQ(rcvr_status.altitude, 157.54852713737637);
  // The position is held in radians and shown in degrees, its sign as a letter: -0.65947696 x 180
  // / pi is about -37.785247.
  EXPECT_EQ(screen_text(8, 0, 20), "Lat:  37.78524662\xF8 S");
}
