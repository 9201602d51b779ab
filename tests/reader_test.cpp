// The packet reader on bytes placed in the receive ring.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include "core/options.h"
#include "serial/com.h"
#include "state/options.h"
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

// A capture played back in a batch run: the program thread fills the ring
// itself and fields are taken straight from it. Fields with a stuffed DLE,
// fields cut by the end of a fill and fields across the ring's end must read
// as byte by byte. The packets' lengths vary, so over many fills of the ring
// these cuts fall at every place of every field.
TEST(PacketReader, FieldsFromAPulledRingReadAsByteByByte) {
  struct Fields {
    double d;
    float f;
    uint32_t l;
    uint16_t w;
  };
  std::vector<Fields> sent;
  Bytes input;
  for (uint32_t i = 0; i < 3000; ++i) {
    // Every third value is all DLEs or has one at a place that moves.
    const uint32_t l = i % 3 == 0 ? 0x10101010u : i % 3 == 1 ? 0x10u << (8 * (i % 4)) : i * 2654435761u;
    const uint16_t w = static_cast<uint16_t>(i % 5 == 0 ? 0x1010 : i % 5 == 1 ? 0x10 << (8 * (i % 2)) : i);
    const double d = i % 2 ? i * 1.25 : std::bit_cast<double>(0x3FF0000000000000ull | 0x10ull << (8 * (i % 12 / 2)));
    const float f = i % 2 ? i * -0.5f : std::bit_cast<float>(0x3F800000u | 0x10u << (8 * (i % 6 / 2)));
    const Fields v{d, f, l, w};
    sent.push_back(v);
    Payload p;
    p.u8(static_cast<uint8_t>(i)).dbl(v.d).single(v.f).u32(v.l).u16(v.w);
    for (uint32_t k = 0; k < i % 3; ++k) p.u8(0x10);  // lengths that move the cuts
    const Bytes packet = frame(0x8F, p);
    input.insert(input.end(), packet.begin(), packet.end());
  }
  ASSERT_GT(input.size(), 20u * COM_Q_SIZE);
  const std::string path = testing::TempDir() + "/pulled.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), static_cast<long>(input.size()));
  host_big_endian = detect_host_big_endian();
  options.device_path = path;
  options.batch = true;
  std::string error;
  ASSERT_NE(com_find(error), 0) << error;
  com_open();
  ASSERT_TRUE(com_pulling);
  for (uint32_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(read_code(), PKT_START + 0x8F);
    pkt_flags = 0;
    ASSERT_EQ(read_code(), i & 0xFF);
    ASSERT_EQ(read_double(), sent[i].d);
    ASSERT_EQ(read_single(), sent[i].f);
    ASSERT_EQ(read_long(), sent[i].l);
    ASSERT_EQ(read_word(), sent[i].w);
    for (uint32_t k = 0; k < i % 3; ++k) ASSERT_EQ(read_code(), DLE);
    ASSERT_EQ(check_packet_end(), 0u);
    ASSERT_EQ(pkt_flags, 0);
  }
  read_code();  // the end of the input, not another code
  EXPECT_TRUE(com_starved);
  com_close();
}
