// The 0x8F timing configuration reports on real byte streams.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reports/satellites.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/report_stream.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// The year travels as a single byte counted from 2000, so 9 is drawn as 2009. The trailing single
// and u16 are filler that no test here checks, but they must be present for the report to have its
// full length.
Bytes mfg_params(uint16_t prefix, uint32_t serial, uint8_t year, uint8_t month, uint8_t day, uint8_t hour) {
  return report_8f(0x41, Payload().u16(prefix).u32(serial).u8(year).u8(month).u8(day).u8(hour).single(1.5f).u16(0));
}

// The delay is given in seconds, while the screen shows nanoseconds. With surplus_byte set, one
// byte follows the last field, which makes the packet bad although each setting ahead of it is
// intact.
Bytes pps_characteristics(uint8_t on, uint8_t edge, double delay, bool surplus_byte = false) {
  Payload p;
  p.u8(on).u8(0).u8(edge).dbl(delay).single(300.0f);
  if (surplus_byte) p.u8(0);
  return report_8f(0x4A, p);
}

struct Solution {
  uint8_t prn;
  float bias;  // s
};

// Format byte 0: the two values after the time are singles, and each entry is a PRN with a bias in
// seconds. The entry count is the caller's affair; a report accepted as whole has eight.
Bytes solutions_float(uint32_t time, std::initializer_list<Solution> sats) {
  Payload p;
  p.u8(0).u32(time).single(0).single(0);
  for (const Solution& s : sats) p.u8(s.prn).single(s.bias);
  return report_8f(0xA7, p);
}

// Format byte 1: the two header values shrink to 16 bits and a bias is a signed count of 0.1 ns,
// so -5 stands for -5e-10 s. The cast to uint16_t keeps the two's complement bits, so negative
// biases survive the trip.
Bytes solutions_int(uint32_t time, std::initializer_list<std::pair<uint8_t, int16_t>> sats) {
  Payload p;
  p.u8(1).u32(time).u16(0).u16(0);
  for (const auto& [prn, bias] : sats) p.u8(prn).u16(static_cast<uint16_t>(bias));
  return report_8f(0xA7, p);
}

}  // namespace

TEST(MfgParams, DrawsDateAndSerialWithMonthNames) {
  prepare_program();
  struct Case {
    uint8_t year, month;
    const char* line;
  };
  const Case cases[] = {
      {9, 6, "Mfg: 07:00  05 Jun 2009"},
      {24, 0, "Mfg: 07:00  05 ??? 2024"},
      {24, 13, "Mfg: 07:00  05 ??? 2024"},
      {24, 12, "Mfg: 07:00  05 Dec 2024"},
  };
  for (const Case& c : cases) {
    feed({mfg_params(12, 345678, c.year, c.month, 5, 7)});
    // The line is 23 characters wide; the 24th column must stay blank, so a shorter or longer
    // drawing is noticed.
    EXPECT_EQ(text_at(2, 38, 24), std::string(c.line) + " ") << int(c.month);
    EXPECT_TRUE(colour_run(2, 38, 23, GREY));
  }
  EXPECT_EQ(text_at(3, 38, 17), "Ser: 12.345678   ");
  EXPECT_TRUE(colour_run(3, 38, 16, GREY));
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(MfgParams, PacketWithSurplusByteDrawsNothing) {
  prepare_program();
  Bytes packet = mfg_params(12, 345678, 9, 6, 5, 7);
  // The last two bytes end the TSIP frame. Inserting ahead of them makes the extra byte part of
  // the payload rather than noise between packets.
  packet.insert(packet.end() - 2, 0x00);
  feed({packet});
  EXPECT_EQ(text_at(2, 38, 24), std::string(24, ' '));
  EXPECT_EQ(text_at(3, 38, 17), std::string(17, ' '));
}

TEST(PpsCharacteristics, StoresSettingsAndDrawsStateAndDelay) {
  prepare_program();
  // 7.7e-08 s times 1e9 is 77 ns, drawn with six decimals and padded to eleven characters.
  feed({pps_characteristics(1, 0, 7.7e-08)});
  EXPECT_EQ(rcvr_status.pps_output_on, 1);
  EXPECT_EQ(rcvr_status.pps_edge, 0);
  EXPECT_DOUBLE_EQ(rcvr_status.rcvr_cable_delay, 7.7e-08);
  EXPECT_EQ(text_at(17, 66, 8), "PPS: ON ");
  EXPECT_TRUE(colour_run(17, 66, 8, GREEN));
  EXPECT_EQ(text_at(5, 15, 18), "Dly:  77.000000 ns");
  EXPECT_TRUE(colour_run(5, 15, 18, GREY));

  feed({pps_characteristics(0, 1, 1.25e-07)});
  EXPECT_EQ(rcvr_status.pps_edge, 1);
  EXPECT_EQ(text_at(17, 66, 9), "PPS: OFF ");
  EXPECT_TRUE(colour_run(17, 66, 9, YELLOW));
  EXPECT_EQ(text_at(5, 15, 18), "Dly: 125.000000 ns");
}

// The settings are stored although the packet is bad; only the drawing depends on the packet being
// good. Code that reads rcvr_status can therefore see values that the screen never showed.
TEST(PpsCharacteristics, BadPacketStoresButDrawsNothing) {
  prepare_program();
  feed({pps_characteristics(1, 1, 5e-08, true)});
  EXPECT_EQ(rcvr_status.pps_output_on, 1);
  EXPECT_EQ(rcvr_status.pps_edge, 1);
  EXPECT_DOUBLE_EQ(rcvr_status.rcvr_cable_delay, 5e-08);
  EXPECT_EQ(text_at(17, 66, 9), std::string(9, ' '));
  EXPECT_EQ(text_at(5, 15, 18), std::string(18, ' '));
}

TEST(PpsCharacteristics, DelayThatDoesNotFitItsFieldShowsZero) {
  // A corrupted double must not spill over the identity block at column 38.
  prepare_program();
  // 1e-3 s is 1000000 ns, which needs 14 characters with its six decimals where the field has
  // eleven. NaN, infinity and the huge negative value take the same way out, a drawn zero.
  const double delays[] = {std::numeric_limits<double>::quiet_NaN(), 1e-3, -1e300,
                           std::numeric_limits<double>::infinity()};
  for (double d : delays) {
    feed({pps_characteristics(1, 0, d)});
    EXPECT_EQ(text_at(5, 15, 19), "Dly:   0.000000 ns ") << d;
  }
  // The largest kind of value that fits: 9999.000000 fills the eleven characters exactly.
  feed({pps_characteristics(1, 0, 9.999e-06)});
  EXPECT_EQ(text_at(5, 15, 18), "Dly:9999.000000 ns");
}

TEST(ConfigurationReports, StoreTheirFieldsEvenFromABadPacket) {
  prepare_program();
  feed({report_8f(0xA1, Payload().u8(1)), report_8f(0xA2, Payload().u8(3)),
        report_8f(0xA9, Payload().u8(1).u8(1).u32(2000).u32(0))});
  EXPECT_EQ(rcvr_status.osc_edge, 1);
  EXPECT_EQ(rcvr_status.timing_mode, 3);
  EXPECT_EQ(rcvr_status.survey_save, 1);
  EXPECT_EQ(rcvr_status.survey_length, 2000u);
  EXPECT_EQ(tsip_state.pkt_flags, 0);

  // The ninth value is a surplus byte. The skip flag is raised for it, yet 500 has already
  // replaced 2000.
  feed({report_8f(0xA9, Payload().u8(1).u8(0).u32(500).u32(0).u8(9))});
  EXPECT_EQ(rcvr_status.survey_save, 0);
  EXPECT_EQ(rcvr_status.survey_length, 500u);
  EXPECT_NE(tsip_state.pkt_flags & PKT_FLAG_SKIP, 0);
}

TEST(SatSolutions, FloatFormatStoresBiasTimeAndMark) {
  prepare_program();
  feed({solutions_float(345600, {{3, 1.5e-8f}, {7, -2e-9f}, {9, 0}, {11, 0}, {14, 0}, {17, 0}, {22, 0}, {31, 4e-7f}})});
  EXPECT_EQ(tsip_state.pkt_flags, 0);
  EXPECT_FLOAT_EQ(satellites.sat_info[3].sat_bias, 1.5e-8f);
  EXPECT_FLOAT_EQ(satellites.sat_info[7].sat_bias, -2e-9f);
  EXPECT_FLOAT_EQ(satellites.sat_info[31].sat_bias, 4e-7f);
  EXPECT_FLOAT_EQ(satellites.sat_info[31].bias_time, 345600.0f);
  EXPECT_EQ(satellites.sat_info[31].in_a7, 1);
  EXPECT_EQ(satellites.sat_info[4].in_a7, 0);
}

TEST(SatSolutions, IntegerFormatScalesBiasAndClearsEarlierMarks) {
  prepare_program();
  // Satellites 5 and 6 come again in the next report, 4 does not. That separates what a new report
  // overwrites from what it merely unmarks: 4 loses its in_a7 mark but keeps its time of 100.
  feed({solutions_float(100, {{4, 0}, {5, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {13, 0}, {15, 0}})});
  feed({solutions_int(200, {{5, -5}, {6, 1234}, {1, 0}, {2, 0}, {3, 0}, {7, 0}, {9, 0}, {11, 0}})});
  EXPECT_EQ(tsip_state.pkt_flags, 0);
  EXPECT_FLOAT_EQ(satellites.sat_info[5].sat_bias, -5e-10f);
  EXPECT_FLOAT_EQ(satellites.sat_info[6].sat_bias, 1.234e-7f);
  EXPECT_FLOAT_EQ(satellites.sat_info[5].bias_time, 200.0f);
  EXPECT_EQ(satellites.sat_info[5].in_a7, 1);
  EXPECT_EQ(satellites.sat_info[4].in_a7, 0);  // not in the later report
  EXPECT_EQ(satellites.sat_info[4].bias_time, 100.0f);
}

TEST(SatSolutions, SatelliteNumbersZeroAndFortyGoToTheHiddenRecord) {
  prepare_program();
  // Both 0 and 40 land in record 0, so the 7 is overwritten by the 9, giving 9e-10 s. Writing 40
  // to an index of its own would go past the table.
  feed({solutions_int(50, {{0, 7}, {40, 9}, {2, 11}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {8, 22}})});
  EXPECT_EQ(tsip_state.pkt_flags, 0);
  EXPECT_FLOAT_EQ(satellites.sat_info[0].sat_bias, 9e-10f);  // the later of the two
  EXPECT_FLOAT_EQ(satellites.sat_info[2].sat_bias, 1.1e-9f);
  EXPECT_FLOAT_EQ(satellites.sat_info[8].sat_bias, 2.2e-9f);  // every entry after them is still read
  for (int prn = 9; prn <= MAX_PRN; ++prn) EXPECT_EQ(satellites.sat_info[prn].in_a7, 0) << prn;
}

TEST(SatSolutions, UnknownFormatStoresNothingAndSkipsThePacket) {
  prepare_program();
  // A good report first, so that there are stored values and marks which the unknown format could
  // spoil. They must outlive it, which means that old marks may not be cleared before the format
  // is known.
  feed({solutions_int(10, {{1, 3}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}})});
  Payload other;
  other.u8(2).u32(20);
  for (int i = 0; i < 8; ++i) other.u8(static_cast<uint8_t>(i + 1)).u16(99);
  feed({report_8f(0xA7, other), report_8f(0xA2, Payload().u8(2))});
  EXPECT_FLOAT_EQ(satellites.sat_info[1].sat_bias, 3e-10f);
  EXPECT_EQ(satellites.sat_info[1].in_a7, 1);
  EXPECT_FLOAT_EQ(satellites.sat_info[1].bias_time, 10.0f);
  EXPECT_EQ(rcvr_status.timing_mode, 2);  // the next packet is read in step
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(SatSolutions, ShortReportStoresNothing) {
  // Four entries of eight: a corrupt report, whose biases reach neither the
  // table nor /status.json.
  prepare_program();
  feed({solutions_int(10, {{1, 3}, {2, 4}, {4, 5}, {5, 6}})});
  // The loop starts at 0 to take in the hidden record as well.
  for (int prn = 0; prn <= MAX_PRN; ++prn) {
    EXPECT_EQ(satellites.sat_info[prn].sat_bias, 0.0f) << prn;
    EXPECT_EQ(satellites.sat_info[prn].in_a7, 0) << prn;
  }
  EXPECT_EQ(counters.bad_packet_count, 1u);
}
