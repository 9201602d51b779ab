// Version, health and configuration reports: the identity block in column
// 38 and the switch to the 12-channel layout.
#include <gtest/gtest.h>

#include <cstring>

#include "display/video.h"
#include "reports/satellites.h"
#include "support/harness.h"
#include "support/report_stream.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Builds receiver packets byte by byte, feeds them to the program and checks two effects: the text
// drawn from column 38 on and the channel layout held in satellites. Helpers such as version_text
// put the fields in packet order, and frame or report_8f wraps them. Each test calls
// prepare_program first and so starts with 8 satellite rows and a blank identity block. Rejected
// packets must leave both as they were.
Bytes version_text(const std::string& text) {
  Payload p;
  p.u8(0x81).raw({1, 2, 3, 4, 5, 6}).u16(2019).u8(static_cast<uint8_t>(text.size()));
  for (char ch : text) p.u8(static_cast<uint8_t>(ch));
  return frame(0x1C, p);
}

// The final 3 is the length of the name that follows, so the two must change together.
Bytes hardware_version(uint32_t serial, uint8_t day, uint8_t month, uint16_t year, uint8_t hour, uint16_t code) {
  return frame(0x1C, Payload().u8(0x83).u32(serial).u8(day).u8(month).u16(year).u8(hour).u16(code).u8(3).raw(
                         {'T', 'B', 'T'}));
}

// The year is a single byte counted from 2000: 9 is shown as 2009.
Bytes mfg_params(uint16_t prefix, uint32_t serial, uint8_t year, uint8_t month, uint8_t day, uint8_t hour) {
  return report_8f(0x41, Payload().u16(prefix).u32(serial).u8(year).u8(month).u8(day).u8(hour).single(0).u16(0));
}

Bytes software_version(std::initializer_list<uint8_t> ten) { return frame(0x45, Bytes(ten)); }

// Taking the array by reference makes sizeof cover the whole page; as a plain pointer parameter it
// would compare only a few bytes.
bool page_unchanged(const Cell (&before)[MAX_TEXT_ROWS][MAX_TEXT_COLS]) {
  return std::memcmp(before, screen.cells[0], sizeof before) == 0;
}

}  // namespace

TEST(VersionReport, TextSubCodeSelectsTwelveRowsAndDrawsNothing) {
  prepare_program();
  Cell before[MAX_TEXT_ROWS][MAX_TEXT_COLS];
  std::memcpy(before, screen.cells[0], sizeof before);
  feed({version_text("ResSMT 360")});
  EXPECT_TRUE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 12);
  EXPECT_TRUE(page_unchanged(before));
}

TEST(VersionReport, HardwareVersionShowsFourDigitYearAndUnknownMonth) {
  prepare_program();
  feed({hardware_version(1195000112, 11, 13, 2024, 13, 3023)});
  EXPECT_EQ(text_at(2, 38, 24), "Mfg: 13:00  11 ??? 2024 ");
  EXPECT_EQ(text_at(3, 38, 21), "Ser: 3023.1195000112 ");
  EXPECT_TRUE(colour_run(2, 38, 23, GREY));
  EXPECT_TRUE(colour_run(3, 38, 20, GREY));
  EXPECT_TRUE(satellites.rcvr_12ch);
}

TEST(VersionReport, UnknownSubCodePassesOnlyWhenThePacketEndsThere) {
  prepare_program();
  // One byte after the unknown sub-code is enough for the packet to be refused; the same code
  // alone switches the layout.
  feed({frame(0x1C, Bytes{0x99, 0x00})});
  EXPECT_FALSE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 8);
  feed({frame(0x1C, Bytes{0x99})});
  EXPECT_TRUE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 12);
}

TEST(VersionReport, BadPacketChangesNothing) {
  prepare_program();
  Bytes packet = hardware_version(7, 1, 2, 2020, 3, 4);
  // A frame closes with two bytes, DLE and ETX, so this puts a stray byte at the end of the
  // payload and leaves the framing intact.
  packet.insert(packet.end() - 2, 0x00);
  feed({packet});
  EXPECT_FALSE(satellites.rcvr_12ch);
  EXPECT_EQ(text_at(2, 38, 24), std::string(24, ' '));
}

TEST(IdentityRows, TheLaterOfHardwareVersionAndManufacturingStays) {
  prepare_program();
  feed({mfg_params(45, 123456, 9, 3, 2, 8)});
  EXPECT_EQ(text_at(2, 38, 24), "Mfg: 08:00  02 Mar 2009 ");
  EXPECT_EQ(text_at(3, 38, 17), "Ser: 45.123456   ");
  // A one-digit code is padded to two places, hence the double blank in "Ser:  3.".
  feed({hardware_version(98765432, 21, 7, 2011, 16, 3)});
  EXPECT_EQ(text_at(2, 38, 24), "Mfg: 16:00  21 Jul 2011 ");
  EXPECT_EQ(text_at(3, 38, 17), "Ser:  3.98765432 ");
  // Repeating the first packet shows that neither source takes precedence; the last one drawn
  // wins.
  feed({mfg_params(45, 123456, 9, 3, 2, 8)});
  EXPECT_EQ(text_at(2, 38, 24), "Mfg: 08:00  02 Mar 2009 ");
  EXPECT_EQ(text_at(3, 38, 17), "Ser: 45.123456   ");
}

TEST(IdentityRows, AShorterSerialLineCoversTheLongerOneBeforeIt) {
  prepare_program();
  feed({hardware_version(1215848, 11, 12, 2024, 13, 3023)});
  EXPECT_EQ(text_at(3, 38, 28), "Ser: 3023.1215848" + std::string(11, ' '));
  feed({hardware_version(1215848, 11, 12, 2024, 13, 45)});
  // The new text has 15 characters, the old one 17. Without blanking, the old tail "48" would
  // remain and the line would read as the false serial 45.121584848.
  EXPECT_EQ(text_at(3, 38, 28), "Ser: 45.1215848" + std::string(13, ' '));
}

TEST(SoftwareVersion, DrawsBothFirmwareLinesAndTheHelpHint) {
  prepare_program();
  feed({software_version({3, 0, 0, 14, 9, 11, 21, 12, 31, 99})});
  EXPECT_EQ(text_at(0, 38, 23), "App:  3.0   14 ??? 2009");
  EXPECT_EQ(text_at(1, 38, 23), "GPS: 11.21  31 Dec 2099");
  EXPECT_TRUE(colour_run(0, 38, 23, GREY));
  EXPECT_TRUE(colour_run(1, 38, 23, GREY));
  EXPECT_EQ(text_at(5, 38, 20), "Press SPACE for help");
  EXPECT_TRUE(colour_run(5, 38, 20, LIGHT_BLUE));
  EXPECT_FALSE(satellites.rcvr_12ch);  // a software version says nothing about channels
}

TEST(SoftwareVersion, ShortPacketDrawsNothing) {
  prepare_program();
  // Nine bytes where ten are needed: the packet counts as bad, and even the help hint is not
  // drawn.
  feed({frame(0x45, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9})});
  EXPECT_EQ(text_at(0, 38, 23), std::string(23, ' '));
  EXPECT_EQ(text_at(5, 38, 20), std::string(20, ' '));
  EXPECT_EQ(counters.bad_packet_count, 1u);
}

TEST(Health, GoodReportSelectsTwelveRowsAndShortOneLeavesTheLayout) {
  prepare_program();
  feed({frame(0x46, Bytes{0x00})});  // one byte short: a framing fault
  EXPECT_FALSE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 8);
  EXPECT_EQ(counters.bad_packet_count, 1u);
  // Two zero bytes make a complete report, and its arrival alone selects the 12 rows.
  feed({frame(0x46, Bytes{0x00, 0x00})});
  EXPECT_TRUE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 12);
}
