// The satellite reports store their fields in the PRN's record; corrupted
// satellite numbers, counts and PRNs never reach outside the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/program_state.h"
#include "display/video.h"
#include "reports/satellites.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/report_stream.h"
#include "support/sat_packets.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

// Listing belongs to the latest signal-level report, while measured values outlive it: the second
// list omits PRN 4, which clears its mark but not its 41.0.
TEST(SignalLevels, ListOnlyTheLatestReportsSatellites) {
  prepare_program();
  feed({signal_levels({{4, 41.0f}, {9, 38.5f}})});
  EXPECT_EQ(satellites.sat_info[4].listed, SAT_LISTED);
  EXPECT_FLOAT_EQ(satellites.sat_info[9].signal, 38.5f);
  feed({signal_levels({{9, 39.0f}, {17, 20.0f}})});
  EXPECT_EQ(satellites.sat_info[4].listed, 0);
  EXPECT_EQ(satellites.sat_info[9].listed, SAT_LISTED);
  EXPECT_EQ(satellites.sat_info[17].listed, SAT_LISTED);
  EXPECT_FLOAT_EQ(satellites.sat_info[4].signal, 41.0f);  // kept, just no longer listed
}

// PRNs outside the table share record 0, so the later write wins: the 11.0 of PRN 0 gives way to
// the 22.0 of PRN 40. The record is marked as listed but gets no row, so PRN 6 comes first in the
// panel.
TEST(SignalLevels, PrnZeroAndFortyGoToTheHiddenRecord) {
  prepare_program();
  feed({signal_levels({{0, 11.0f}, {40, 22.0f}, {6, 33.0f}}), tracking_status(40, 90, 45, 22.0f)});
  EXPECT_EQ(satellites.sat_info[0].listed, SAT_LISTED);
  EXPECT_FLOAT_EQ(satellites.sat_info[0].signal, 22.0f);
  EXPECT_NEAR(satellites.sat_info[0].azimuth, 90.0f, 1e-3);
  EXPECT_EQ(text_at(13, 0, 4), " 06 ");
  for (int row = 14; row <= 20; ++row) EXPECT_EQ(text_at(row, 0, 3), " ..") << row;
}

// A count of 200 needs 1000 bytes of pairs and ten are there. The packet is refused whole, so PRNs
// 7 and 8 stay unlisted although their pairs are complete.
TEST(SignalLevels, CountBeyondThePacketStoresNothingAndDrawsNothing) {
  prepare_program();
  feed({signal_levels({{1, 40.0f}, {2, 41.0f}})});
  Cell before[MAX_TEXT_ROWS][MAX_TEXT_COLS];
  std::memcpy(before, screen.cells[0], sizeof before);
  Payload p;
  p.u8(200).u8(7).single(30.0f).u8(8).single(31.0f);  // two pairs, the count says 200
  feed({frame(0x47, p), report_8f(0xA1, Payload().u8(1)), report_8f(0xA2, Payload().u8(3))});
  EXPECT_EQ(satellites.sat_info[7].listed, 0);
  EXPECT_EQ(satellites.sat_info[8].listed, 0);
  EXPECT_EQ(satellites.sat_info[1].listed, SAT_LISTED);  // the last good list stands
  EXPECT_EQ(rcvr_status.osc_edge, 1);     // the packet behind it is read as it came,
  EXPECT_EQ(rcvr_status.timing_mode, 3);  // and so is the next
  EXPECT_EQ(std::memcmp(before, screen.cells[0], sizeof before), 0);
  EXPECT_EQ(counters.bad_packet_count, 1u);
  EXPECT_EQ(satellites.used_sat_count, 0);
}

TEST(SatReports, ACorruptReportKeepsNothingOfItsFields) {
  // Each report one byte short and one byte long: the table (which the
  // panel, /status.json and /metrics show) stays as the good reports left it.
  const Bytes reports[] = {
      signal_levels({{3, 20.0f}}),
      raw_measurement(1, 30.0f, 100.0f, 200.0f),
      ephemeris_status(1, 9.0f),
      tracking_status(1, 10.0f, 20.0f, 30.0f),
      all_in_view({3}),
      frame(0x49, Bytes(32, 7)),
      frame(0x59, concat({Bytes{3}, Bytes(32, 1)})),
  };
  for (const Bytes& good : reports) {
    SCOPED_TRACE(testing::PrintToString(good));
    for (const bool longer : {false, true}) {
      reset_program_state();
      prepare_program();
      feed({signal_levels({{1, 40.0f}}), all_in_view({1}), tracking_status(1, 90.0f, 45.0f, 40.0f)});
      SatInfo table[MAX_PRN + 1];
      std::memcpy(table, satellites.sat_info, sizeof table);
      // A packet ends in DLE ETX, so an insertion before the last two bytes adds a payload byte,
      // and erasing the third from the end drops one. The framing stays intact and the length
      // alone is wrong.
      Bytes bad = good;
      if (longer)
        bad.insert(bad.end() - 2, 0x55);
      else
        bad.erase(bad.end() - 3);
      feed({bad});
      EXPECT_EQ(std::memcmp(table, satellites.sat_info, sizeof table), 0) << (longer ? "one byte long" : "one byte short");
      EXPECT_EQ(counters.bad_packet_count, longer ? 0u : 1u);  // a surplus is passed over uncounted
    }
  }
}

// The sign tells used from unused and the magnitude picks the record: PRN 5 goes from used to -5,
// which turns its row yellow and leaves PRN 6 as the one used satellite. 40 and -40 have no record
// of their own and leave 0 in record 0.
TEST(AllInView, NegativeEntriesAreListedButNotUsed) {
  prepare_program();
  feed({signal_levels({{5, 30.0f}, {6, 31.0f}}), all_in_view({6, 5}), all_in_view({-5, 40, -40, 6})});
  EXPECT_EQ(satellites.sat_info[5].fix_prn, -5);
  EXPECT_EQ(satellites.sat_info[6].fix_prn, 6);
  EXPECT_EQ(satellites.sat_info[0].fix_prn, 0);
  EXPECT_EQ(text_at(13, 0, 4), " 05 ");
  EXPECT_TRUE(colour_run(13, 0, 66, YELLOW));
  EXPECT_TRUE(colour_run(14, 0, 66, GREEN));
  EXPECT_EQ(satellites.used_sat_count, 1);
}

// -128 and 127 are the ends of a signed byte, and the magnitude of -128 does not fit back into
// one. The loop includes record 0, where PRNs outside the table go.
TEST(AllInView, EveryReportStartsFromAnEmptySelection) {
  prepare_program();
  feed({all_in_view({1, 2, 3, -128, 127}), all_in_view({})});
  for (int prn = 0; prn <= MAX_PRN; ++prn) EXPECT_EQ(satellites.sat_info[prn].fix_prn, 0) << prn;
}

// A list is stored whole or not at all, so 9 and 10 stay out too. Reading on by the count would
// reach the closing DLE ETX; ETX is 3, hence the look at record 3.
TEST(AllInView, ShortListStoresNothing) {
  prepare_program();
  Bytes packet = all_in_view({9, 10, 11});
  packet.erase(packet.end() - 3);  // drop PRN 11, keep the count 3
  feed({packet});
  EXPECT_EQ(satellites.sat_info[9].fix_prn, 0);
  EXPECT_EQ(satellites.sat_info[10].fix_prn, 0);
  EXPECT_EQ(satellites.sat_info[3].fix_prn, 0);  // the packet end is not a PRN
  EXPECT_EQ(counters.bad_packet_count, 1u);
}

TEST(TrackingStatus, StoresSlotChannelFlagsAndDegrees) {
  prepare_program();
  // The packed byte is 5 * 8 + 6 = 46: the low three bits are slot 6, the bits above them channel
  // 5.
  feed({tracking_status(21, 271.5f, 12.25f, 44.5f, (5 << 3) | 6)});
  const SatInfo& s = satellites.sat_info[21];
  EXPECT_EQ(s.slot, 6);
  EXPECT_EQ(s.channel, 5);
  EXPECT_EQ(s.acq_flag, 1);
  EXPECT_EQ(s.eph_flag, 1);
  EXPECT_FLOAT_EQ(s.signal, 44.5f);
  EXPECT_FLOAT_EQ(s.last_meas_time, 1234.5f);
  EXPECT_NEAR(s.azimuth, 271.5f, 1e-3);
  EXPECT_NEAR(s.elevation, 12.25f, 1e-3);
  EXPECT_EQ(s.data_collect, 1);
}

// 3e38 fits a float, but the conversion from radians to degrees multiplies it by about 57.3 and
// passes the float limit of about 3.4e38.
TEST(TrackingStatus, HugeAngleIsStoredAsInfinityAndShownAsZero) {
  prepare_program();
  Payload p;
  p.u8(2).u8(0).u8(0).u8(0).single(40.0f).single(0).single(3e38f).single(-3e38f).raw({0, 0, 0, 0});
  feed({signal_levels({{2, 40.0f}}), frame(0x5C, p)});
  EXPECT_TRUE(std::isinf(satellites.sat_info[2].elevation));
  EXPECT_TRUE(std::isinf(satellites.sat_info[2].azimuth));
  EXPECT_EQ(text_at(13, 0, 17), " 02    0.0  0.0  ");
}

// The 0.00 in the ACCU column is left from the drawing before 0x5B; the selection report draws the
// panel again and brings out the stored 12.5.
TEST(EphemerisStatus, StoresFieldsAndAccuracyShowsAtTheNextDrawing) {
  prepare_program();
  feed({signal_levels({{30, 40.0f}})});
  feed({ephemeris_status(30, 12.5f)});
  EXPECT_EQ(satellites.sat_info[30].iode, 42);
  EXPECT_FLOAT_EQ(satellites.sat_info[30].toe, 7200.0f);
  EXPECT_FLOAT_EQ(satellites.sat_info[30].eph_time, 3600.0f);
  EXPECT_EQ(text_at(13, 60, 6), "0.00  ");  // 0x5B does not redraw
  feed({all_in_view({30})});
  EXPECT_EQ(text_at(13, 60, 6), "12.50 ");
}

// Health byte n, counted from 0, belongs to PRN n + 1, but 0x59 starts with an operation byte,
// which puts PRN n at byte n. Operation 3 fills disabled, 6 fills health_ignored, and 4 changes
// neither without counting as bad.
TEST(SatelliteFlags, HealthAndEnableReportsFillTheirFields) {
  prepare_program();
  Bytes health(32, 0);
  health[0] = 1;   // PRN 1
  health[31] = 9;  // PRN 32
  auto enable = [](uint8_t operation, uint8_t prn, uint8_t flag) {
    Bytes b(33, 0);
    b[0] = operation;
    b[prn] = flag;
    return frame(0x59, b);
  };
  feed({frame(0x49, health), enable(3, 4, 1), enable(6, 7, 1), enable(4, 8, 1)});
  EXPECT_EQ(satellites.sat_info[1].health, 1);
  EXPECT_EQ(satellites.sat_info[32].health, 9);
  EXPECT_EQ(satellites.sat_info[4].disabled, 1);
  EXPECT_EQ(satellites.sat_info[7].health_ignored, 1);
  EXPECT_EQ(satellites.sat_info[8].disabled, 0);
  EXPECT_EQ(satellites.sat_info[8].health_ignored, 0);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

// Both payloads begin with the same three bytes; the fourth byte alone keeps the first report from
// selecting the 12-channel layout.
TEST(MachineCode, GoodReportSelectsTwelveRowsAndBadOneDoesNot) {
  prepare_program();
  feed({frame(0x4B, Bytes{0x5A, 0, 0, 0})});
  EXPECT_FALSE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 8);
  feed({frame(0x4B, Bytes{0x5A, 0, 0})});
  EXPECT_TRUE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 12);
}
