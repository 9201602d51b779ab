// The model's once-a-second timing reports: layout, GPS and UTC time, the
// broadcast mask.
#include <gtest/gtest.h>

#include "support/sim_rig.h"

using namespace vdoc::test;

namespace {

struct AbTime {
  uint32_t tow;
  uint16_t week;
  int16_t utc_offset;
  uint8_t flags, sec, min, hour, day, month;
  uint16_t year;
};

AbTime ab_time(const Frame& f) {
  const Bytes& b = f.body;
  return AbTime{be32(b, 1), be16(b, 5), static_cast<int16_t>(be16(b, 7)), b[9], b[10], b[11], b[12], b[13], b[14],
                be16(b, 15)};
}

const Bytes mask_0x55{0xA5, 0x00, 0x55, 0x00, 0x00};

}  // namespace

TEST(SimTiming, PrimaryThenSupplementalEverySecondWithTheirLayouts) {
  SimRig rig;
  for (int s = 0; s < 5; ++s) {
    const std::vector<Frame> f = rig.second();
    ASSERT_EQ(f.size(), 2u) << "second " << s;
    EXPECT_EQ(frame_name(f[0]), "8F-AB");
    EXPECT_EQ(f[0].body.size(), 17u);
    EXPECT_EQ(frame_name(f[1]), "8F-AC");
    EXPECT_EQ(f[1].body.size(), 68u);
  }
}

TEST(SimTiming, GpsTimeFromTheStartOnceTheSatellitesGiveIt) {
  SimRig rig;
  // Until a satellite has given the time the flags say there is none.
  const AbTime early = ab_time(rig.second()[0]);
  EXPECT_TRUE(early.flags & 0x04);
  EXPECT_LT(early.year, 2008);

  uint32_t s = 1;
  AbTime t{};
  for (; s < 120; ++s) {
    t = ab_time(rig.second()[0]);
    if (!(t.flags & 0x04)) break;
  }
  ASSERT_LT(s, 120u) << "no GPS time after two minutes";
  // The start second is 2024-01-01 00:00:00 UTC, 18 s behind GPS time.
  EXPECT_EQ(t.week, 2295);
  EXPECT_EQ(t.tow, 86418u + s);
  EXPECT_EQ(t.utc_offset, 18);
  EXPECT_EQ(t.flags, 0x00);  // GPS time, GPS PPS, UTC known
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour * 3600 + t.min * 60 + t.sec, 18 + static_cast<int>(s));

  // The next seconds count on by one.
  const AbTime next = ab_time(rig.second()[0]);
  EXPECT_EQ(next.tow, t.tow + 1);
}

TEST(SimTiming, UtcReferenceSetsTheFlagsAndTheCalendarTime) {
  SimRig rig;
  rig.run(60);
  rig.ask(0x8E, {0xA2, 0x03});
  const AbTime t = ab_time(rig.second()[0]);
  EXPECT_EQ(t.flags, 0x03);
  const uint32_t gps_of_day = t.tow - 86400;  // Monday of GPS week 2295
  EXPECT_EQ(t.hour * 3600 + t.min * 60 + t.sec, static_cast<int>(gps_of_day) - 18);
}

TEST(SimTiming, BroadcastMaskChoosesTheReportsSentUnasked) {
  SimRig rig;
  rig.run(40);
  rig.ask(0x8E, {0xA5, 0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(rig.run(2).empty());

  rig.ask(0x8E, {0xA5, 0x00, 0x04, 0x00, 0x00});
  std::vector<Frame> f = rig.second();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(frame_name(f[0]), "8F-AC");

  // vdoc's mask: the timing reports, the satellite solutions and, while the
  // position is being fixed, the fix reports its I/O options choose.
  rig.ask(0x8E, mask_0x55);
  rig.ask(0x35, {0x13, 0x03, 0x01, 0x08});
  f = rig.second();
  EXPECT_EQ(frame_name(f.at(0)), "8F-AB");
  EXPECT_EQ(frame_name(f.at(1)), "8F-AC");
  const Frame* a7 = find(f, 0x8F, 0xA7);
  ASSERT_NE(a7, nullptr);
  EXPECT_EQ(a7->body.size(), 54u);
  for (uint8_t id : {0x83, 0x84, 0x43, 0x56}) EXPECT_NE(find(f, id), nullptr) << std::hex << int(id);
  EXPECT_EQ(find(f, 0x83)->body.size(), 36u);
  EXPECT_EQ(find(f, 0x84)->body.size(), 36u);
}
