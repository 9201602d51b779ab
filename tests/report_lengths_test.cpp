// Every configuration, identity and satellite decoder reads exactly its
// payload: a report of the right length ends clean, one byte more is
// skipped to its end (not counted), one byte fewer is a bad packet.
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/report_stream.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// One row of the table: a report layout and the payload size its decoder has to consume. Layouts
// whose size depends on a type or count get a row for each value tried.
struct LengthCase {
  const char* name;
  uint8_t id;
  Bytes head;     // the leading bytes that choose the layout (sub-code, type, count)
  size_t length;  // payload bytes after the identifier, head included
};

// Fills the payload with zeros after the head, so a count or type that the head leaves out reads
// as 0. A length below the head's size would cut the head itself, and with it the choice of
// layout; callers must not ask for that.
Bytes packet(const LengthCase& c, size_t length) {
  Bytes payload = c.head;
  payload.resize(length, 0);
  return frame(c.id, payload);
}

// Where the head carries a count, the length must agree with it: two signal levels take 1 + 2 * 5
// = 11 bytes, and 0x34 for all in view has 3 in its high four bits, so 17 + 3 = 20.
const LengthCase length_cases[] = {
    {"datum", 0x8F, {0x15}, 43},
    {"manufacturing", 0x8F, {0x41}, 17},
    {"production", 0x8F, {0x42}, 19},
    {"PPS characteristics", 0x8F, {0x4A}, 16},
    {"DAC settings", 0x8F, {0xA0}, 19},
    {"10 MHz sense", 0x8F, {0xA1}, 2},
    {"timing mode", 0x8F, {0xA2}, 2},
    {"broadcast masks", 0x8F, {0xA5}, 5},
    {"solutions, floating point", 0x8F, {0xA7, 0}, 54},
    {"solutions, integer", 0x8F, {0xA7, 1}, 34},
    {"solutions, unknown format", 0x8F, {0xA7, 7}, 6},
    {"disciplining type 0", 0x8F, {0xA8, 0}, 10},
    {"disciplining type 1", 0x8F, {0xA8, 1}, 14},
    {"disciplining type 2", 0x8F, {0xA8, 2}, 10},
    {"disciplining type 3", 0x8F, {0xA8, 3}, 6},
    {"disciplining type 5", 0x8F, {0xA8, 5}, 2},
    {"survey parameters", 0x8F, {0xA9}, 11},
    {"version text, empty", 0x1C, {0x81}, 10},
    {"version text, 4 characters", 0x1C, {0x81, 0, 0, 0, 0, 0, 0, 0, 0, 4}, 14},
    {"hardware version, empty", 0x1C, {0x83}, 13},
    {"hardware version, 2 characters", 0x1C, {0x83, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 15},
    {"version, unknown sub-code", 0x1C, {0x99}, 1},
    {"report 0x42", 0x42, {}, 16},
    {"report 0x43", 0x43, {}, 20},
    {"software version", 0x45, {}, 10},
    {"health", 0x46, {}, 2},
    {"report 0xBB", 0xBB, {}, 40},
    {"signal levels, none", 0x47, {0}, 1},
    {"signal levels, two", 0x47, {2}, 11},
    {"almanac health", 0x49, {}, 32},
    {"machine code", 0x4B, {}, 3},
    {"last fix", 0x57, {}, 8},
    {"system data, empty", 0x58, {}, 4},
    {"system data, 3 bytes", 0x58, {0, 0, 0, 3}, 7},
    {"enable and health", 0x59, {3}, 33},
    {"raw measurement", 0x5A, {}, 25},
    {"ephemeris status", 0x5B, {}, 16},
    {"tracking status", 0x5C, {}, 24},
    {"report 0x5F-11", 0x5F, {0x11}, 3},
    {"report 0x5F, other sub-code", 0x5F, {0x22}, 1},
    {"all in view, none", 0x6D, {0x04}, 17},
    {"all in view, three", 0x6D, {0x34}, 20},
};

}  // namespace

TEST(ReportLengths, EachDecoderReadsExactlyItsPayload) {
  prepare_program();
  for (const LengthCase& c : length_cases) {
    // The short packet of the case before leaves the count at 1. It is not reset again within a
    // case, so the final check for 1 also covers the two longer packets.
    bad_packet_count = 0;
    feed({packet(c, c.length)});
    EXPECT_EQ(pkt_flags, 0) << c.name;
    EXPECT_EQ(bad_packet_count, 0u) << c.name;

    feed({packet(c, c.length + 1)});
    EXPECT_NE(pkt_flags & PKT_FLAG_SKIP, 0) << c.name << ", one byte more";
    EXPECT_EQ(bad_packet_count, 0u) << c.name << ", one byte more";

    // A row that is all head, such as disciplining type 5 with 2 bytes, has no byte to spare: one
    // fewer would lose the type.
    if (c.length > c.head.size()) {
      feed({packet(c, c.length - 1)});
      EXPECT_EQ(bad_packet_count, 1u) << c.name << ", one byte fewer";
    }
  }
}
