// The position panel, the filter panel and the position, velocity, I/O
// option and filter reports.
#include <gtest/gtest.h>

#include <cstring>

#include "reports/position.h"
#include "reports/satellites.h"
#include "state/options.h"
#include "state/position_state.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/sat_packets.h"
#include "support/timing_reports.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// SetUp prepares the program once per test, while run may be called several times, so settings,
// counters and the screen carry over from one run to the next within a test. Several tests depend
// on that to show what a later report changes or leaves alone.
class Position : public testing::Test {
 protected:
  void SetUp() override { prepare_program(); }
  // The start-up synchronisation eats everything up to a packet end, so sync_end goes first;
  // without it the first report of the test would be lost.
  static void run(const Bytes& packets) { run_main_loop(concat({sync_end, packets})); }
};

// Latitude and longitude are in radians, as the packet carries them, and altitude is in metres.
Bytes lla_fix(double latitude, double longitude, double altitude) {
  return frame(0x84, Payload().dbl(latitude).dbl(longitude).dbl(altitude).dbl(1e-6).single(302400.0f));
}

// The arguments are in the order of the packet's bytes. Any nonzero value counts as on:
// FilterPanel sends 2 for the static filter and expects ON.
Bytes filter_config(uint8_t pv, uint8_t stat, uint8_t alt, uint8_t kalman) {
  return frame(0x70, Payload().u8(pv).u8(stat).u8(alt).u8(kalman));
}

// The report without its last byte: the packet end comes too early.
Bytes cut_short(const Bytes& packet) {
  Bytes b = packet;
  // A frame ends with DLE ETX, so the last data byte is third from the end. That byte must not be
  // 0x10, which is sent doubled: removing one of the pair would break the escape instead of
  // shortening the report.
  b.erase(b.end() - 3);
  return b;
}

}  // namespace

// The panel converts radians to degrees and turns the sign into a letter: -0.5 x 57.29578 gives
// 28.64788976 S. Zero counts as E.
TEST_F(Position, LatitudeAndLongitudeInDegreesWithHemisphere) {
  run(lla_fix(-0.5, 0.0, -12.25));
  EXPECT_EQ(screen_text(8, 0, 20), "Lat:  28.64788976\xF8 S");
  EXPECT_EQ(screen_text(9, 0, 20), "Lon:   0.00000000\xF8 E");
  EXPECT_EQ(screen_text(10, 0, 21), "Alt: -12.250000000 m ");
  run(lla_fix(0.75, -2.5, 4000.0));
  EXPECT_EQ(screen_text(8, 0, 20), "Lat:  42.97183463\xF8 N");
  EXPECT_EQ(screen_text(9, 0, 20), "Lon: 143.23944878\xF8 W");
  EXPECT_EQ(screen_text(10, 0, 21), "Alt: 4000.000000000 m");
  EXPECT_EQ(screen_colour(8, 0), GREY);
}

// Either bit, 0x0020 or 0x0200, is enough for yellow. The last case sets the other bits up to
// 0x0800 and must stay grey. As the cases share one program, the grey ones also show that yellow
// is taken back.
TEST_F(Position, YellowWhileTheSurveyRunsOrTheSavedPositionIsBad) {
  const std::pair<uint16_t, int> cases[] = {{0x0020, YELLOW}, {0x0000, GREY}, {0x0200, YELLOW}, {0x0DDF & ~0x0220, GREY}};
  for (const auto& [minor, colour] : cases) {
    Supplemental s;
    s.minor_alarms = minor;
    run(supplemental(s));
    for (int row = 8; row <= 10; ++row) EXPECT_EQ(screen_colour(row, 0), colour) << std::hex << minor;
  }
}

TEST_F(Position, FaultyFixLeavesThePosition) {
  run(lla_fix(0.5, 0.5, 100.0));
  run(cut_short(lla_fix(-0.5, -0.5, 200.0)));
  EXPECT_EQ(rcvr_status.latitude, 0.5);
  EXPECT_EQ(rcvr_status.altitude, 100.0);
  EXPECT_EQ(screen_text(8, 0, 20), "Lat:  28.64788976\xF8 N");
  EXPECT_EQ(counters.bad_packet_count, 1u);
}

TEST_F(Position, FilterPanel) {
  run(filter_config(1, 0, 1, 0));
  EXPECT_EQ(screen_text(19, 66, 8), "Filters:");
  EXPECT_EQ(screen_text(20, 66, 12), "PV:      ON ");
  EXPECT_EQ(screen_text(21, 66, 12), "STATIC:  OFF");
  EXPECT_EQ(screen_text(22, 66, 12), "ALTITUDE:ON ");
  EXPECT_EQ(screen_text(23, 66, 12), "KALMAN:  OFF");
  EXPECT_EQ(screen_colour(22, 66), GREY);
  EXPECT_EQ(screen_colour(23, 66), DARK_GREY);  // not a 12-channel receiver (yet)
  // The flag survives the next run, which doesn't prepare the program again, so the same line
  // changes from dark grey to grey.
  satellites.rcvr_12ch = true;
  run(filter_config(0, 2, 0, 1));
  EXPECT_EQ(screen_text(20, 66, 12), "PV:      OFF");
  EXPECT_EQ(screen_text(21, 66, 12), "STATIC:  ON ");
  EXPECT_EQ(screen_text(23, 66, 12), "KALMAN:  ON ");
  EXPECT_EQ(screen_colour(23, 66), GREY);
  EXPECT_EQ(position_state.kalman_filter, 1);
}

TEST_F(Position, FilterPanelOfASmallScreen) {
  options.screen_size = 's';
  // SetUp has already prepared the program for the default size, so it must be done again after
  // the option changes. The panel then starts one row higher, at 18.
  prepare_program();
  run(filter_config(1, 1, 1, 0));
  EXPECT_EQ(screen_text(18, 66, 8), "Filters:");
}

// Each setting sent is the opposite of the one expected to remain, so a single value taken from
// the cut report would show.
TEST_F(Position, FaultyFilterReportChangesNothing) {
  // Cut off, the report would take bytes of the next packet for settings
  // that key f sends back to the receiver.
  run(concat({cut_short(filter_config(0, 0, 0, 1)), lla_fix(0.5, 0.5, 1.0)}));
  EXPECT_EQ(position_state.pv_filter, 1);
  EXPECT_EQ(position_state.static_filter, 1);
  EXPECT_EQ(position_state.alt_filter, 1);
  EXPECT_EQ(position_state.kalman_filter, 0);
  EXPECT_EQ(screen_text(19, 66, 8), "        ");
}

// Bit 0x08 of the fourth byte selects dB; with it clear the units are AMU. The cut report follows
// the AMU one, so wrongly taking it would show as a change.
TEST_F(Position, IoOptionsChooseTheSignalUnits) {
  run(frame(0x55, Payload().raw({0x13, 0x03, 0x01, 0x08})));
  EXPECT_STREQ(satellites.signal_units, "dB ");
  run(frame(0x55, Payload().raw({0x13, 0x03, 0x01, 0x00})));
  EXPECT_STREQ(satellites.signal_units, "AMU");
  run(cut_short(frame(0x55, Payload().raw({0x13, 0x03, 0x01, 0x08}))));  // ends before the byte
  EXPECT_STREQ(satellites.signal_units, "AMU");
}

TEST_F(Position, AFaultyIoOptionsReportLeavesTheUnits) {
  // A surplus byte, or a broken escape after the auxiliary byte: neither
  // report is taken, and the heading keeps the units it had.
  const Bytes surplus = frame(0x55, Payload().raw({0x13, 0x03, 0x01, 0x08, 0x00}));
  Bytes bad_escape = frame(0x55, Payload().raw({0x13, 0x03, 0x01, 0x08}));
  bad_escape.insert(bad_escape.end() - 2, {0x10, 0x42});  // DLE followed by neither DLE nor ETX
  for (const Bytes& report : {surplus, bad_escape}) {
    // Four bytes include the terminating null. Setting the units afresh each round keeps the
    // second report's result independent of the first.
    std::memcpy(satellites.signal_units, "AMU", 4);
    run(concat({report, tracking_status(5, 120.0f, 45.0f, 40.0f)}));
    EXPECT_STREQ(satellites.signal_units, "AMU");
    EXPECT_NE(screen_text(12, 0, 66).find("    AMU   "), std::string::npos) << screen_text(12, 0, 66);
  }
}

TEST_F(Position, RealReceiverReportsItsIoOptions) {
  run(read_capture("gpsd-trimble-ressmt360-dr.bin"));
  EXPECT_STREQ(satellites.signal_units, "dB ");
}

// The values themselves aren't checked. The timing report behind them is the probe: reading too
// few or too many bytes of either fix would raise the bad packet count or lose the 4242.
TEST_F(Position, VelocityAndXyzFixesAreReadToTheirEnd) {
  const Bytes velocity = frame(0x56, Payload().single(0.1f).single(-0.2f).single(0.0f).single(1e-9f).single(5.0f));
  const Bytes xyz = frame(0x83, Payload().dbl(-4.0e6).dbl(2.9e6).dbl(-3.9e6).dbl(1e-3).single(5.0f));
  run(concat({velocity, xyz, primary(primary_at_tow(4242))}));
  EXPECT_EQ(counters.bad_packet_count, 0u);
  EXPECT_EQ(rcvr_status.tow, 4242u);
}

TEST_F(Position, RealXyzFixesStayInStep) {
  Bytes capture = read_capture("gpsd-trimble-lasseniq-bin2d.bin");
  ASSERT_EQ(capture.back(), '\n');  // a stray line feed after the last packet, counted as bad
  capture.pop_back();
  run(capture);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}
