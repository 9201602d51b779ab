// The packet reader on bytes placed in the receive ring.
#include <gtest/gtest.h>

#include "core/options.h"
#include "serial/com.h"
#include "support/harness.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Puts the bytes in the ring; reads past them give 0 (the input has ended).
void load(const Bytes& bytes) {
  host_big_endian = detect_host_big_endian();
  com_q_in = 0;
  com_q_out = 0;
  for (uint8_t b : bytes) {
    const int16_t in = com_q_in.load();
    com_q[in] = b;
    com_q_in.store(static_cast<int16_t>((in + 1) % COM_Q_SIZE));
  }
  com_input_ended = true;
}

}  // namespace

TEST(PacketReader, CodesOfAFramedPacket) {
  load({0x10, 0x8F, 0xAB, 0x10, 0x10, 0x03, 0x10, 0x03});
  EXPECT_EQ(read_code(), 0x18F);
  EXPECT_EQ(pkt_flags, PKT_FLAG_START);
  pkt_flags = 0;
  EXPECT_EQ(read_code(), 0xAB);
  EXPECT_EQ(read_code(), 0x10);  // escaped DLE is data
  EXPECT_EQ(read_code(), 0x03);  // a bare ETX is data
  EXPECT_EQ(pkt_flags, 0);
  EXPECT_EQ(read_code(), PKT_END);
  EXPECT_EQ(pkt_flags, PKT_FLAG_END);
}

TEST(PacketReader, FieldsAreBigEndian) {
  load({0xFF, 0xFE, 0x00, 0x00, 0x01, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(read_word(), 0xFFFE);
  EXPECT_EQ(read_long(), 256u);
  EXPECT_EQ(read_single(), 1.0);
  EXPECT_EQ(read_double(), 1.0);
}

TEST(PacketReader, FieldReadersTakeTheLowByteOfFramingCodes) {
  // A packet end inside a field shows only in the flags.
  load({0x12, 0x10, 0x03});
  EXPECT_EQ(read_word(), 0x1203);
  EXPECT_EQ(pkt_flags, PKT_FLAG_END);
}

TEST(PacketEnd, CleanEndLeavesFlagsAndCount) {
  load({0x10, 0x03});
  EXPECT_EQ(check_packet_end(), 0u);
  EXPECT_EQ(pkt_flags, 0);
  EXPECT_EQ(bad_packet_count, 0u);
}

TEST(PacketEnd, OneSurplusByteIsSkippedWithoutCounting) {
  load({0x55, 0x10, 0x03});
  EXPECT_EQ(check_packet_end(), 1u);
  EXPECT_TRUE(pkt_flags & PKT_FLAG_SKIP);
  EXPECT_EQ(bad_packet_count, 0u);
}

TEST(PacketEnd, ShortPacketCountsOneBadPacket) {
  // A decoder that wanted two more bytes ran into the packet end and the
  // next packet's start.
  load({0x10, 0x03, 0x10, 0x8F, 0x01, 0x10, 0x03});
  read_word();
  EXPECT_EQ(pkt_flags, PKT_FLAG_END | PKT_FLAG_START);
  EXPECT_EQ(check_packet_end(), 1u);
  EXPECT_EQ(bad_packet_count, 1u);
}

TEST(PacketEnd, GarbageWithoutEndGivesUpAfter1024Codes) {
  Bytes garbage(2000, 0x55);
  load(garbage);
  EXPECT_EQ(check_packet_end(), 1024u);
  EXPECT_EQ(com_q_out.load(), 1024);
}

TEST(PacketEnd, EndAsThe1024thCodeIsFound) {
  Bytes bytes(1023, 0x55);
  bytes.push_back(0x10);
  bytes.push_back(0x03);
  load(bytes);
  EXPECT_EQ(check_packet_end(), 1023u);
}
