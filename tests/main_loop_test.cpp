// The main loop and the dispatcher on real byte streams.
#include <gtest/gtest.h>

#include "core/main_loop.h"
#include "serial/com.h"
#include "state/options.h"
#include "support/harness.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

const Bytes sync_end{0x10, 0x03};  // what the start-up synchronisation eats

Bytes unknown_packet(uint8_t tag) { return frame(0x99, Payload().u8(tag).u8(0x10).u8(0x03)); }

void run(const Bytes& input) {
  prepare_program();
  run_main_loop(input);
}

}  // namespace

TEST(MainLoop, PacketsWithoutDecoderAreSkippedAndCounted) {
  run(concat({sync_end, unknown_packet(1), frame(0x13, Payload().u8(0x8E)), frame(0x8F, Payload().u8(0x00).u8(7))}));
  EXPECT_EQ(counters.packet_count, 3u);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(MainLoop, StartUpDiscardsUpToTheFirstPacketEnd) {
  // A capture that begins in the middle of a packet.
  run(concat({Bytes{0x44, 0x12, 0x10, 0x03}, unknown_packet(1)}));
  EXPECT_EQ(counters.packet_count, 1u);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

struct FaultCase {
  const char* name;
  Bytes fault;
  uint32_t packets;  // of the four packets around the fault
  uint32_t bad;
};

TEST(MainLoop, FaultsBetweenPacketsAreCountedAndCostNoPacket) {
  // Bytes between packets are one bad run each; the packet after them is
  // read as it came.
  const FaultCase cases[] = {
      {"stray data byte", Bytes{0x55}, 4, 1},
      {"stray DLE ETX", Bytes{0x10, 0x03}, 4, 1},
      {"2000 bytes of garbage", Bytes(2000, 0x55), 4, 1},
      {"a packet cut short by the next start", Bytes{0x10, 0x99, 1, 2}, 5, 1},
      {"nothing", Bytes{}, 4, 0},
  };
  for (const FaultCase& c : cases) {
    counters.packet_count = 0;
    counters.bad_packet_count = 0;
    tsip_state.pkt_flags = 0;
    serial_state.com_input_ended = false;
    run(concat({sync_end, unknown_packet(1), c.fault, unknown_packet(2), unknown_packet(3), unknown_packet(4)}));
    EXPECT_EQ(counters.packet_count, c.packets) << c.name;
    EXPECT_EQ(counters.bad_packet_count, c.bad) << c.name;
  }
}

TEST(MainLoop, PacketCutOffByTheEndOfInputEndsTheRun) {
  // Never completed: neither decoded nor counted.
  run(concat({sync_end, unknown_packet(1), Bytes{0x10, 0x99, 1, 2, 3}}));
  EXPECT_EQ(counters.packet_count, 1u);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(MainLoop, BreakFlagStopsBeforeReadingWaitingBytes) {
  serial_state.break_flag = true;
  run(concat({sync_end, unknown_packet(1), unknown_packet(2)}));
  EXPECT_EQ(counters.packet_count, 0u);
}

TEST(MainLoop, RealThunderboltCaptureCountsEveryPacket) {
  const Bytes capture = read_capture("python-tsip-thunderbolt.bin");
  ASSERT_EQ(capture.size(), 9946u);
  run(capture);
  // 106 supplemental and 105 primary reports: the recording begins exactly
  // on the first one's DLE, which is taken as a packet start.
  EXPECT_EQ(counters.packet_count, 211u);
  EXPECT_EQ(counters.bad_packet_count, 0u);
}

TEST(MainLoop, NonTimingCaptureStaysInStep) {
  const Bytes capture = read_capture("gpsd-trimble-res720.bin");
  ASSERT_FALSE(capture.empty());
  run(capture);
  EXPECT_GT(counters.packet_count, 0u);
}
