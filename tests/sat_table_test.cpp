// The satellite panel drawn from report streams: rows, colours, the used
// satellites, the 8- and 12-row layouts and the shown ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "reports/satellites.h"
#include "state/options.h"
#include "support/harness.h"
#include "support/report_stream.h"
#include "support/sat_packets.h"
#include "support/timing_reports.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// The signal column's heading is three blanks until the I/O options arrive.
const std::string heading_8ch = "PRN  AZ     EL     DOPPLER   CARRIER    " + std::string(3, ' ') + "   CLOCK BIAS    ACCU";
// Without CLOCK BIAS the heading is 50 columns wide instead of 64, and ACCU starts at column 46
// instead of 60.
const std::string heading_12ch = "PRN  AZ     EL     DOPPLER   CARRIER    " + std::string(3, ' ') + "   ACCU";

// The report has eight PRN and bias pairs; the seven unused ones carry PRN 0, so they leave the
// rows of real satellites alone.
Bytes solutions(uint8_t prn, float bias) {
  Payload p;
  p.u8(0).u32(1000).single(0).single(0);
  for (int i = 0; i < 8; ++i) p.u8(i == 0 ? prn : 0).single(i == 0 ? bias : 0);
  return report_8f(0xA7, p);
}

// An empty panel row: " .." and blanks to the panel's width.
void expect_empty_row(int row) {
  EXPECT_EQ(text_at(row, 0, 66), " .." + std::string(63, ' ')) << "row " << row;
  EXPECT_TRUE(colour_run(row, 0, 66, GREY)) << "row " << row;
}

}  // namespace

// The list arrives as 12, 3, 5 and the rows come out as 3, 5, 12. PRN n is bit n - 1 of the used
// mask, so PRN 3 gives 1 << 2; the pending value is 0x80 plus the used count, here 1.
TEST(SatTable, ReportsFillRowsInPrnOrderWithUsedSatellitesGreen) {
  prepare_program();
  feed({signal_levels({{12, 35.0f}, {3, 40.5f}, {5, 20.0f}}), tracking_status(3, 123.4f, 45.6f, 40.5f),
        raw_measurement(3, 40.5f, 8000.25f, -1234.5f), ephemeris_status(3, 2.8f), solutions(3, 1.5e-8f),
        all_in_view({3, -5})});
  EXPECT_EQ(counters.bad_packet_count, 0u);
  EXPECT_EQ(text_at(12, 0, 66), heading_8ch + "  ");
  EXPECT_TRUE(colour_run(12, 0, 64, GREY));
  // The row puts Doppler before code phase, the reverse of the raw_measurement arguments.
  EXPECT_EQ(text_at(13, 0, 66), " 03  123.4  45.6   -1234.50   8000.25   40.5       1.5e-08  2.80  ");
  EXPECT_TRUE(colour_run(13, 0, 66, GREEN));
  EXPECT_EQ(text_at(14, 0, 66), " 05    0.0  0.0        0.00      0.00   20.0             0  0.00  ");
  EXPECT_TRUE(colour_run(14, 0, 66, YELLOW));  // listed, not used
  EXPECT_EQ(text_at(15, 0, 4), " 12 ");
  EXPECT_TRUE(colour_run(15, 0, 66, YELLOW));  // not in the selection at all
  for (int row = 16; row <= 20; ++row) expect_empty_row(row);
  EXPECT_EQ(text_at(21, 0, 3), "   ");  // the 8-row panel ends at row 20
  EXPECT_EQ(satellites.used_sat_count, 1);
  EXPECT_EQ(satellites.used_sat_mask, 1u << 2);
  EXPECT_EQ(satellites.pending_sat_change, 0x81);
}

// Repeating the selection gives the same mask and must not raise the flag again. Once PRN 5 is
// used as well, the mask goes from 4 to 20 and the flag becomes 0x80 plus 2.
TEST(SatTable, ChangeIsPendingOnlyWhenTheUsedSetChanges) {
  prepare_program();
  feed({signal_levels({{3, 40.0f}, {5, 30.0f}}), all_in_view({3, -5})});
  EXPECT_EQ(satellites.pending_sat_change, 0x81);  // the first mask differs from the empty one
  satellites.pending_sat_change = 0;               // taken by the plot history
  feed({all_in_view({3, -5}), tracking_status(5, 10, 20, 30)});
  EXPECT_EQ(satellites.pending_sat_change, 0);
  feed({all_in_view({3, 5})});
  EXPECT_EQ(satellites.pending_sat_change, 0x82);
  EXPECT_EQ(satellites.used_sat_mask, (1u << 2) | (1u << 4));
}

// All 14 are listed and selected, but rows 13 to 24 hold only twelve. The count and mask follow
// the rows drawn: bits 0 to 11 make 0xFFF.
TEST(SatTable, FourteenSatellitesOnTwelveRowsShowTheTwelveLowest) {
  prepare_program();
  feed({frame(0x46, Bytes{0, 0}), signal_levels_range(1, 14, 40.0f),
        all_in_view({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})});
  EXPECT_EQ(text_at(12, 0, 50), heading_12ch);
  for (int prn = 1; prn <= 12; ++prn) {
    const int row = 12 + prn;
    EXPECT_EQ(std::stoi(text_at(row, 1, 2)), prn);
    EXPECT_TRUE(colour_run(row, 0, 52, GREEN)) << prn;
  }
  EXPECT_EQ(text_at(25, 0, 3), "   ");
  EXPECT_EQ(satellites.used_sat_count, 12);
  EXPECT_EQ(satellites.used_sat_mask, 0xFFFu);  // PRNs 13 and 14 are neither drawn nor counted
}

// The small screen moves the heading from row 12 to row 10, so the twelve rows take 11 to 22. The
// size has to be set before prepare_program, which starts the screen in that layout.
TEST(SatTable, TwelveRowLayoutIsRaisedOnTheSmallScreen) {
  options.screen_size = 's';
  prepare_program();
  feed({frame(0x4B, Bytes{0x5A, 0, 0}), signal_levels({{7, 44.0f}}), all_in_view({7})});
  EXPECT_EQ(text_at(10, 0, 50), heading_12ch);
  EXPECT_EQ(text_at(11, 0, 52), " 07    0.0  0.0        0.00      0.00   44.0  0.00  ");
  for (int row = 12; row <= 22; ++row) expect_empty_row(row);
}

TEST(SatTable, RaisedHeadingCoversTheStatusRowItReplaces) {
  options.screen_size = 's';
  prepare_program();
  // The status blocks fill rows 7 to 10 until the receiver turns out to
  // have 12 channels; then the heading takes row 10.
  feed({supplemental(Supplemental{}), signal_levels({{7, 44.0f}})});
  ASSERT_EQ(text_at(10, 40, 11), "Doing fixes");
  feed({frame(0x46, Bytes{0, 0}), all_in_view({7})});
  // "Doing fixes" covers columns 40 to 50 and the heading text ends at 49, so the last letter goes
  // only because the row is blanked up to column 65.
  EXPECT_EQ(text_at(10, 0, 66), heading_12ch + std::string(16, ' '));
}

TEST(SatTable, CountZeroEmptiesThePanel) {
  prepare_program();
  feed({signal_levels({{3, 40.0f}, {9, 30.0f}}), all_in_view({3, 9})});
  ASSERT_EQ(satellites.used_sat_count, 2);
  // An empty list is a good report, not a bad one. The pending value becomes 0x80: the set has
  // changed and no satellite is used.
  feed({signal_levels({})});
  for (int row = 13; row <= 20; ++row) expect_empty_row(row);
  EXPECT_EQ(satellites.used_sat_count, 0);
  EXPECT_EQ(satellites.used_sat_mask, 0u);
  EXPECT_EQ(satellites.pending_sat_change, 0x80);
}

// The 8-channel row has the bias in columns 46 to 57 and the accuracy from 60. The 12-channel row
// puts the accuracy at 46 and is 52 columns wide, so the other 14 must be blanked.
TEST(SatTable, SwitchToTwelveChannelsLeavesNoClockBiasText) {
  prepare_program();
  feed({signal_levels({{3, 40.5f}}), solutions(3, 1.5e-8f), ephemeris_status(3, 2.8f), all_in_view({3})});
  ASSERT_EQ(text_at(13, 46, 12), "     1.5e-08");
  feed({frame(0x46, Bytes{0, 0}), all_in_view({3})});
  EXPECT_EQ(text_at(12, 0, 66), heading_12ch + std::string(16, ' '));
  EXPECT_EQ(text_at(13, 0, 66), " 03    0.0  0.0        0.00      0.00   40.5  2.80  " + std::string(14, ' '));
  for (int row = 14; row <= 24; ++row) expect_empty_row(row);
}

struct RangeCase {
  const char* name;
  // The pointer to member lets one loop set a different field of the record in each case.
  float SatInfo::*field;
  float value;
  int col, width;  // of the column in the 8-channel row
  const char* shown;
};

TEST(SatTable, ValuesOutsideTheirRangeOrNotANumberShowZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Some limits are still shown, 360 for azimuth and 1e-6 for bias; others are already out, 10000
  // for Doppler, 100000 for code phase, 100 for signal and accuracy. A value out of range shows
  // zero, not the nearest limit.
  const RangeCase cases[] = {
      {"azimuth 360", &SatInfo::azimuth, 360.0f, 5, 5, "360.0"},
      {"azimuth above 360", &SatInfo::azimuth, 360.5f, 5, 5, "  0.0"},
      {"azimuth negative", &SatInfo::azimuth, -0.5f, 5, 5, "  0.0"},
      {"azimuth NaN", &SatInfo::azimuth, nan, 5, 5, "  0.0"},
      {"elevation 0", &SatInfo::elevation, 0.0f, 12, 5, "0.0  "},
      {"elevation 400", &SatInfo::elevation, 400.0f, 12, 5, "0.0  "},
      {"doppler 10000", &SatInfo::doppler, 10000.0f, 19, 8, "    0.00"},
      {"doppler -10000", &SatInfo::doppler, -10000.0f, 19, 8, "    0.00"},
      {"doppler 9999.5", &SatInfo::doppler, 9999.5f, 19, 8, " 9999.50"},
      {"doppler -9999.5", &SatInfo::doppler, -9999.5f, 19, 8, "-9999.50"},
      {"code phase 100000", &SatInfo::code_phase, 100000.0f, 29, 8, "    0.00"},
      {"code phase 99999.5", &SatInfo::code_phase, 99999.5f, 29, 8, "99999.50"},
      {"signal 100", &SatInfo::signal, 100.0f, 39, 5, "  0.0"},
      {"signal 99.9", &SatInfo::signal, 99.9f, 39, 5, " 99.9"},
      {"signal negative", &SatInfo::signal, -1.0f, 39, 5, "  0.0"},
      {"signal infinite", &SatInfo::signal, inf, 39, 5, "  0.0"},
      {"bias 1e-6", &SatInfo::sat_bias, 1e-6f, 46, 12, "       1e-06"},
      {"bias -1e-6", &SatInfo::sat_bias, -1e-6f, 46, 12, "      -1e-06"},
      {"bias 1.1e-6", &SatInfo::sat_bias, 1.1e-6f, 46, 12, "           0"},
      {"bias NaN", &SatInfo::sat_bias, nan, 46, 12, "           0"},
      {"ura 100", &SatInfo::ura, 100.0f, 60, 6, "0.00  "},
      {"ura 99.99", &SatInfo::ura, 99.99f, 60, 6, "99.99 "},
  };
  prepare_program();
  for (const RangeCase& c : cases) {
    // A fresh record in each case keeps the other fields at zero, and calling show_sat_table
    // directly draws the value without a report in between.
    satellites.sat_info[1] = SatInfo{};
    satellites.sat_info[1].listed = SAT_LISTED;
    satellites.sat_info[1].*c.field = c.value;
    show_sat_table();
    EXPECT_EQ(text_at(13, c.col, c.width), c.shown) << c.name;
    EXPECT_EQ(text_at(13, 66, 1), " ") << c.name;  // never wider than the panel
    // NaN compares unequal even to itself, so the equality check below cannot serve for it.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(satellites.sat_info[1].*c.field)) << c.name;  // the stored value stays
    } else {
      EXPECT_EQ(satellites.sat_info[1].*c.field, c.value) << c.name;
    }
  }
}

// The same limits reached through a report: the record keeps Doppler 10000 and signal 100 while
// the row shows zeros, so the range check belongs to drawing, not to storing.
TEST(SatTable, RawMeasurementAtTheLimitsShowsZero) {
  prepare_program();
  feed({signal_levels({{8, 50.0f}}), raw_measurement(8, 100.0f, 100000.0f, 10000.0f)});
  EXPECT_EQ(satellites.sat_info[8].doppler, 10000.0f);
  EXPECT_EQ(satellites.sat_info[8].signal, 100.0f);
  EXPECT_EQ(text_at(13, 0, 44), " 08    0.0  0.0        0.00      0.00    0.0");
}
