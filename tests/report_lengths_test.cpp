// Every configuration, identity, position and satellite decoder reads
// exactly its payload: a report of the right length ends clean, one byte
// more is skipped to its end (not counted), one byte fewer is a bad packet.
// And a faulty report of each kind keeps nothing and paints nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "core/program_state.h"
#include "display/video.h"
#include "state/disc_params.h"
#include "state/position_state.h"
#include "state/rcvr_identity.h"
#include "state/rcvr_status.h"
#include "state/satellites.h"
#include "support/harness.h"
#include "support/report_stream.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

constexpr uint8_t FILL = 0x07;  // the payload after the head: small PRNs, months and counts

struct LengthCase {
  const char* name;
  uint8_t id;
  Bytes head;     // the leading bytes that choose the layout (sub-code, type, counts, lengths)
  size_t length;  // payload bytes after the identifier, head included
  bool keeps;     // a clean report changes the state or the screen
  bool longer_kept = false;  // a longer layout's known fields are kept (not drawn)
};

Bytes packet(const LengthCase& c, size_t length) {
  Bytes payload = c.head;
  payload.resize(length, FILL);
  return frame(c.id, payload);
}

const LengthCase length_cases[] = {
    {"datum", 0x8F, {0x15}, 43, false},
    {"manufacturing", 0x8F, {0x41}, 17, true},
    {"production", 0x8F, {0x42}, 19, false},
    {"PPS characteristics", 0x8F, {0x4A}, 16, true, true},
    {"DAC settings", 0x8F, {0xA0}, 19, false},
    {"10 MHz sense", 0x8F, {0xA1}, 2, true, true},
    {"timing mode", 0x8F, {0xA2}, 2, true, true},
    {"broadcast masks", 0x8F, {0xA5}, 5, false},
    {"solutions, floating point", 0x8F, {0xA7, 0}, 54, true, true},
    {"solutions, integer", 0x8F, {0xA7, 1}, 34, true, true},
    {"solutions, unknown format", 0x8F, {0xA7, 7}, 6, false},
    {"disciplining type 0", 0x8F, {0xA8, 0}, 10, true},
    {"disciplining type 1", 0x8F, {0xA8, 1}, 14, true},
    {"disciplining type 2", 0x8F, {0xA8, 2}, 10, true},
    {"disciplining type 3", 0x8F, {0xA8, 3}, 6, true},
    {"disciplining type 5", 0x8F, {0xA8, 5}, 2, false},
    {"survey parameters", 0x8F, {0xA9}, 11, true, true},
    {"version text, empty", 0x1C, {0x81, 7, 7, 7, 7, 7, 7, 7, 7, 0}, 10, true},
    {"version text, 4 characters", 0x1C, {0x81, 0, 0, 0, 0, 0, 0, 0, 0, 4}, 14, true},
    {"hardware version, empty", 0x1C, {0x83, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0}, 13, true},
    {"hardware version, 2 characters", 0x1C, {0x83, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 15, true},
    {"version, unknown sub-code", 0x1C, {0x99}, 1, true},  // still a 12-channel receiver
    {"report 0x42", 0x42, {}, 16, false},
    {"report 0x43", 0x43, {}, 20, false},
    {"software version", 0x45, {}, 10, true},
    {"health", 0x46, {}, 2, true},
    {"report 0xBB", 0xBB, {}, 40, false},
    {"signal levels, none", 0x47, {0}, 1, true},  // the heading and empty rows
    {"signal levels, two", 0x47, {2}, 11, true},
    {"almanac health", 0x49, {}, 32, true},
    {"machine code", 0x4B, {}, 3, true},
    {"I/O options", 0x55, {}, 4, true},
    {"velocity fix", 0x56, {}, 20, false},
    {"last fix", 0x57, {}, 8, false},
    {"system data, empty", 0x58, {7, 7, 7, 0}, 4, false},
    {"system data, 3 bytes", 0x58, {0, 0, 0, 3}, 7, false},
    {"enable and health", 0x59, {3}, 33, true},
    {"raw measurement", 0x5A, {}, 25, true},
    {"ephemeris status", 0x5B, {}, 16, true},
    {"tracking status", 0x5C, {}, 24, true},
    {"report 0x5F-11", 0x5F, {0x11}, 3, false},
    {"report 0x5F, other sub-code", 0x5F, {0x22}, 1, false},
    {"all in view, none", 0x6D, {0x04}, 17, true},
    {"all in view, three", 0x6D, {0x34}, 20, true},
    {"filter configuration", 0x70, {}, 4, true},
    {"XYZ fix", 0x83, {}, 36, false},
    {"LLA fix", 0x84, {}, 36, true},
};

// What a decoder may change: the receiver's state as the program keeps it,
// and the text screen.
struct Kept {
  RcvrStatus status = rcvr_status;
  RcvrIdentity identity = rcvr_identity;
  SatelliteState sats = satellites;
  PositionState position = position_state;
  DiscParamsState disc = disc_params;
  Cell cells[MAX_TEXT_ROWS][MAX_TEXT_COLS];

  Kept() { std::memcpy(cells, screen.cells[0], sizeof cells); }
  bool same_state(const Kept& o) const {
    return status == o.status && identity == o.identity && sats == o.sats && position == o.position &&
           disc == o.disc;
  }
  bool same_screen(const Kept& o) const { return std::memcmp(cells, o.cells, sizeof cells) == 0; }
};

// The state and screen after a run with nothing but the packets, from the
// start of the program.
Kept after_fresh_run(std::initializer_list<Bytes> packets) {
  reset_program_state();
  prepare_program();
  feed(packets);
  return Kept();
}

}  // namespace

TEST(ReportLengths, EachDecoderReadsExactlyItsPayload) {
  prepare_program();
  for (const LengthCase& c : length_cases) {
    counters.bad_packet_count = 0;
    feed({packet(c, c.length)});
    EXPECT_EQ(tsip_state.pkt_flags, 0) << c.name;
    EXPECT_EQ(counters.bad_packet_count, 0u) << c.name;

    feed({packet(c, c.length + 1)});
    EXPECT_NE(tsip_state.pkt_flags & PKT_FLAG_SKIP, 0) << c.name << ", one byte more";
    EXPECT_EQ(counters.bad_packet_count, 0u) << c.name << ", one byte more";

    if (c.length > c.head.size()) {
      feed({packet(c, c.length - 1)});
      EXPECT_EQ(counters.bad_packet_count, 1u) << c.name << ", one byte fewer";
    }
  }
}

TEST(ReportLengths, AFaultyReportKeepsAndPaintsNothing) {
  for (const LengthCase& c : length_cases) {
    const Kept before = after_fresh_run({});
    const Kept clean = after_fresh_run({packet(c, c.length)});
    EXPECT_EQ(!clean.same_state(before) || !clean.same_screen(before), c.keeps) << c.name << ", clean";

    if (c.length > c.head.size()) {
      const Kept cut = after_fresh_run({packet(c, c.length - 1)});
      EXPECT_TRUE(cut.same_state(before) && cut.same_screen(before)) << c.name << ", cut short";
    }
    const Kept longer = after_fresh_run({packet(c, c.length + 1)});
    EXPECT_TRUE(longer.same_screen(before)) << c.name << ", a byte too many";
    EXPECT_TRUE(longer.same_state(c.longer_kept ? clean : before)) << c.name << ", a byte too many";
  }
}
