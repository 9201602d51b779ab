// The TSIP codec: the framer on byte streams, and the payload fields as the
// decoders read them.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include "codec/tsip_fields.h"
#include "codec/tsip_framer.h"
#include "core/program_state.h"
#include "serial/com.h"
#include "serial/packets.h"
#include "state/options.h"
#include "support/harness.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

struct Event {
  tsip::FrameEvent event;
  uint8_t id;
  Bytes payload;
  tsip::BadReason reason;
  bool operator==(const Event&) const = default;
};

// Every event of the framer on the stream, given in pieces of `piece` bytes.
std::vector<Event> events(const Bytes& stream, size_t piece = SIZE_MAX) {
  tsip::Framer f;
  std::vector<Event> out;
  for (size_t at = 0; at < stream.size();) {
    const size_t end = std::min(stream.size(), piece == SIZE_MAX ? stream.size() : at + piece);
    while (at < end) {
      const tsip::FrameStep step = tsip::frame_bytes(f, stream.data() + at, end - at);
      at += step.used;
      if (step.event == tsip::FrameEvent::NONE) continue;
      const bool with_packet = step.event != tsip::FrameEvent::NOISE;
      out.push_back({step.event, with_packet ? f.id : uint8_t{0},
                     with_packet ? Bytes(f.payload, f.payload + f.length) : Bytes{},
                     step.event == tsip::FrameEvent::PACKET ? tsip::BadReason::COUNT : f.reason});
    }
  }
  return out;
}

Event packet(uint8_t id, Bytes payload) { return {tsip::FrameEvent::PACKET, id, std::move(payload), tsip::BadReason::COUNT}; }
Event broken(uint8_t id, Bytes payload, tsip::BadReason why) { return {tsip::FrameEvent::BROKEN, id, std::move(payload), why}; }
Event noise() { return {tsip::FrameEvent::NOISE, 0, {}, tsip::BadReason::OUTSIDE}; }

// A packet that the decoder-side readers read while this lives.
struct ReadFrom {
  Bytes held;
  ReceivedPacket packet{0x8F, held};
  PacketRead reading{packet};
};

}  // namespace

TEST(TsipFramer, StreamsAndTheEventsTheyGive) {
  using R = tsip::BadReason;
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Event> expected;
  };
  const Bytes ab = frame(0x8F, Bytes{0xAB, 0x10, 0x03});
  const Case cases[] = {
      {"a packet with an escaped DLE and a bare ETX in its payload", concat({Bytes{0x10, 0x03}, ab}),
       {packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"a stream that begins exactly on a DLE", ab, {packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"a stream that begins inside a packet", concat({Bytes{0x44, 0x12, 0x10, 0x03}, ab}),
       {packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"a doubled DLE before the first sure footing", concat({Bytes{0x10, 0x10, 0x8F, 0x10, 0x03}, ab}),
       {packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"a stray byte between packets", concat({Bytes{0x10, 0x03, 0x55}, ab}), {noise(), packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"a stray end between packets", concat({Bytes{0x10, 0x03, 0x10, 0x03}, ab}),
       {noise(), packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"garbage between packets is one bad run", concat({Bytes{0x10, 0x03}, Bytes(2000, 0x55), ab}),
       {noise(), packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"a packet cut short by the next start", concat({Bytes{0x10, 0x03, 0x10, 0x8F, 0xAC, 1}, ab}),
       {broken(0x8F, {0xAC, 1}, R::CUT_SHORT), packet(0x8F, {0xAB, 0x10, 0x03})}},
      {"an empty payload", Bytes{0x10, 0x03, 0x10, 0x47, 0x10, 0x03}, {packet(0x47, {})}},
  };
  for (const Case& c : cases) {
    // Whole, and in every size of piece up to the stream's length: a packet
    // cut at any boundary frames the same.
    EXPECT_EQ(events(c.stream), c.expected) << c.name;
    for (size_t piece = 1; piece < c.stream.size(); ++piece)
      ASSERT_EQ(events(c.stream, piece), c.expected) << c.name << ", pieces of " << piece;
  }
}

TEST(TsipFramer, APacketWithoutEndIsBrokenOffAtTheLongestPayload) {
  Bytes stream{0x10, 0x03, 0x10, 0x99};
  stream.insert(stream.end(), tsip::MAX_PAYLOAD + 500, 0x55);
  const Bytes after = frame(0x47, Bytes{0});
  stream.insert(stream.end(), after.begin(), after.end());
  const std::vector<Event> got = events(stream);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].event, tsip::FrameEvent::BROKEN);
  EXPECT_EQ(got[0].reason, tsip::BadReason::TOO_LONG);
  EXPECT_EQ(got[0].payload.size(), tsip::MAX_PAYLOAD);
  EXPECT_EQ(got[1], packet(0x47, {0}));
}

TEST(TsipFramer, AGapBreaksOffAPacketAndWhatFollowsIsPassedOver) {
  tsip::Framer f;
  const Bytes first{0x10, 0x03, 0x10, 0x8F, 0xAC, 1, 2};
  EXPECT_EQ(tsip::frame_gap(f), tsip::FrameEvent::NONE);  // nothing begun
  EXPECT_EQ(tsip::frame_bytes(f, first.data(), first.size()).event, tsip::FrameEvent::NONE);
  EXPECT_TRUE(tsip::frame_inside(f));
  EXPECT_EQ(tsip::frame_gap(f), tsip::FrameEvent::BROKEN);
  EXPECT_EQ(f.reason, tsip::BadReason::STOPPED);
  // The rest of the stopped packet, then a whole one.
  const Bytes rest = concat({Bytes{3, 4, 0x10, 0x03}, frame(0x47, Bytes{0})});
  const tsip::FrameStep step = tsip::frame_bytes(f, rest.data(), rest.size());
  EXPECT_EQ(step.event, tsip::FrameEvent::PACKET);
  EXPECT_EQ(step.used, rest.size());
  EXPECT_EQ(f.id, 0x47);
}

TEST(TsipFramer, FramingAndFramingBackGiveThePayload) {
  Bytes payload;
  for (int b = 0; b < 256; ++b) payload.push_back(static_cast<uint8_t>(b));
  Bytes line;
  tsip::frame_packet(0x8F, payload, line);
  EXPECT_EQ(line.size(), 4 + payload.size() + 1);  // framing, and one DLE doubled
  EXPECT_EQ(events(concat({Bytes{0x10, 0x03}, line})), std::vector<Event>{packet(0x8F, payload)});
}

TEST(TsipFields, AreBigEndian) {
  const Bytes b{0xFF, 0xFE, 0x00, 0x00, 0x01, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  tsip::FieldReader f{b};
  EXPECT_EQ(f.u16(), 0xFFFE);
  EXPECT_EQ(f.u32(), 256u);
  EXPECT_EQ(f.f32(), 1.0f);
  EXPECT_EQ(f.f64(), 1.0);
  EXPECT_TRUE(f.exact());
  Bytes out;
  tsip::put_u16(out, 0xFFFE);
  tsip::put_u32(out, 256);
  tsip::put_f32(out, 1.0f);
  tsip::put_f64(out, 1.0);
  EXPECT_EQ(out, b);
}

TEST(TsipFields, AFieldPastTheEndReadsAsZeroAndMarksTheReader) {
  const Bytes b{0x12, 0x34, 0x56};
  tsip::FieldReader f{b};
  EXPECT_EQ(f.u16(), 0x1234);
  EXPECT_EQ(f.u16(), 0);
  EXPECT_TRUE(f.short_read);
  EXPECT_FALSE(f.exact());
}

TEST(PacketEnd, CleanEndLeavesFlagsAndCount) {
  const ReadFrom r{{0x12, 0x34}};
  EXPECT_EQ(packet_fields().u16(), 0x1234);
  EXPECT_EQ(check_packet_end(), 0u);
  EXPECT_EQ(tsip_state.pkt_flags, 0);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(PacketEnd, OneSurplusByteIsSkippedWithoutCounting) {
  const ReadFrom r{{0x12, 0x34, 0x55}};
  packet_fields().u16();
  EXPECT_EQ(check_packet_end(), 1u);
  EXPECT_TRUE(tsip_state.pkt_flags & PKT_FLAG_SKIP);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(PacketEnd, ShortPacketCountsOneBadPacket) {
  const ReadFrom r{{0x01}};
  EXPECT_EQ(packet_fields().u16(), 0);
  EXPECT_EQ(check_packet_end(), 0u);
  EXPECT_EQ(tsip_state.pkt_flags, PKT_FLAG_END);
  EXPECT_EQ(counters.bad_packet_count, 1u);
  EXPECT_EQ(packet_fields().left(), 0u);
}

// A capture played back in a batch run: the program thread fills the ring
// itself and packets are framed straight from it. Fields with a stuffed DLE,
// packets cut by the end of a fill and packets across the ring's end must
// read as they were sent. The packets' lengths vary, so over many fills of
// the ring these cuts fall at every place of every field.
TEST(PacketReader, PacketsFromAPulledRingReadAsSent) {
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
  options.device_path = path;
  options.batch = true;
  std::string error;
  ASSERT_NE(com_find(error), 0) << error;
  com_open();
  ASSERT_TRUE(serial_state.com_pulling);
  for (uint32_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const ReceivedPacket* p = com_next_packet();
    for (int fills = 0; !p && fills < 2; ++fills) {
      com_wait_for_activity();
      p = com_next_packet();
    }
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->id, 0x8F);
    ASSERT_FALSE(p->broken);
    const PacketRead reading(*p);
    tsip::FieldReader& f = packet_fields();
    ASSERT_EQ(f.u8(), i & 0xFF);
    ASSERT_EQ(f.f64(), sent[i].d);
    ASSERT_EQ(f.f32(), sent[i].f);
    ASSERT_EQ(f.u32(), sent[i].l);
    ASSERT_EQ(f.u16(), sent[i].w);
    for (uint32_t k = 0; k < i % 3; ++k) ASSERT_EQ(f.u8(), tsip::DLE);
    ASSERT_EQ(check_packet_end(), 0u);
    ASSERT_EQ(tsip_state.pkt_flags, 0);
  }
  com_wait_for_activity();
  EXPECT_EQ(com_next_packet(), nullptr);
  EXPECT_TRUE(serial_state.com_input_ended.load());
  EXPECT_EQ(counters.bad_packet_count, 0u);
  com_close();
}

// A reset between runs forgets the last run's stream: a packet begun, the
// bytes waiting in the ring and a stop request. The next stream's first
// packet is whole, and nothing of the last one is counted against it.
TEST(ReceiveReset, TheNextRunStartsWithNothingOfTheLast) {
  const Bytes begun{0x10, 0x03, 0x10, 0x8F, 0xAB, 0x01};
  ASSERT_TRUE(com_q_put_bytes(begun.data(), begun.size()));
  EXPECT_EQ(com_next_packet(), nullptr);
  const Bytes waiting{0x10, 0x8F};
  ASSERT_TRUE(com_q_put_bytes(waiting.data(), waiting.size()));
  serial_state.break_flag = true;

  reset_program_state();
  EXPECT_FALSE(serial_state.break_flag.load());
  const Bytes next = concat({Bytes{0x10, 0x03}, frame(0x8F, Bytes{0xAB, 0x02})});
  ASSERT_TRUE(com_q_put_bytes(next.data(), next.size()));
  const ReceivedPacket* p = com_next_packet();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->broken);
  EXPECT_EQ(Bytes(p->payload.begin(), p->payload.end()), (Bytes{0xAB, 0x02}));
  EXPECT_EQ(com_next_packet(), nullptr);
  EXPECT_EQ(counters.packet_count, 1u);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}
