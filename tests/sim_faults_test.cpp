// Faults on request: each strikes at its second, does what it says, and
// leaves the rest of the run alone.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/settings.h"
#include "support/sim_rig.h"

using namespace vdoc::test;

namespace {

// The bytes of each second of a run with these settings.
std::vector<Bytes> seconds_of(const std::string& settings, int n) {
  SimRig rig(settings);
  std::vector<Bytes> out;
  for (int s = 0; s < n; ++s) {
    // rig.sent grows through the whole run, so its size before the second marks where that
    // second's bytes begin. Element s of the result thus holds second s alone, counted from 0, and
    // a fault at 70 shows in element 70.
    const size_t before = rig.sent.size();
    rig.second();
    out.emplace_back(rig.sent.begin() + static_cast<long>(before), rig.sent.end());
  }
  return out;
}

// With the seed fixed, two runs differ only by the faults appended to this string, which is what
// makes comparing them byte for byte meaningful.
const std::string base = "seed=9";

}  // namespace

TEST(SimFaults, ByteFaultsSpoilOnlyTheirSecond) {
  const std::vector<Bytes> clean = seconds_of(base, 80);
  const struct {
    const char* fault;
    long length_change;  // bytes; 99: more, any number
  } cases[] = {{"corrupt@70", 0}, {"drop@70", -1}, {"garbage@70", 99}};
  for (const auto& c : cases) {
    const std::vector<Bytes> spoilt = seconds_of(base + ":faults=" + c.fault, 80);
    for (int s = 0; s < 80; ++s) {
      // Seconds 71 to 79 are compared as well, so a fault that disturbed anything after its own
      // second would fail here.
      if (s != 70) {
        EXPECT_EQ(spoilt[s], clean[s]) << c.fault << " second " << s;
        continue;
      }
      EXPECT_NE(spoilt[s], clean[s]) << c.fault;
      // Both sizes are made signed before subtracting; unsigned, the one byte that drop removes
      // would come out as a huge number instead of -1.
      const long change = static_cast<long>(spoilt[s].size()) - static_cast<long>(clean[s].size());
      if (c.length_change == 99)
        EXPECT_GT(change, 0) << c.fault;
      else
        EXPECT_EQ(change, c.length_change) << c.fault;
    }
  }
  // Garbage goes between the two timing reports, which stay whole.
  const std::vector<Frame> f = complete_packets(seconds_of(base + ":faults=garbage@70", 71)[70]);
  // With a single frame, front and back would be the same one; with none, reading them would be
  // undefined.
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(frame_name(f.front()), "8F-AB");
  EXPECT_EQ(frame_name(f.back()), "8F-AC");
}

TEST(SimFaults, ReportFaults) {
  const auto second_70 = [](const std::string& fault) {
    return complete_packets(seconds_of(base + ":faults=" + fault, 71)[70]);
  };
  // Looked up anew after each assignment to f, because the frames it pointed at are replaced.
  const Frame* ac;
  std::vector<Frame> f = second_70("truncate@70");
  ASSERT_NE(ac = find(f, 0x8F, 0xAC), nullptr);
  EXPECT_LT(ac->body.size(), 68u);
  f = second_70("overlong@70");
  ASSERT_NE(ac = find(f, 0x8F, 0xAC), nullptr);
  EXPECT_GT(ac->body.size(), 68u);
  f = second_70("nan@70");
  ASSERT_NE(ac = find(f, 0x8F, 0xAC), nullptr);
  // NaN never compares equal, not even to itself, so each value goes through isnan.
  EXPECT_TRUE(std::isnan(ac_pps(*ac)) && std::isnan(ac_osc(*ac)) && std::isnan(ac_dac(*ac)) && std::isnan(ac_temp(*ac)));
  f = second_70("unknown@70");
  // The two timing reports and the unknown one.
  EXPECT_EQ(f.size(), 3u);
  bool unknown = false;
  for (const Frame& p : f) unknown |= p.id == 0xD7 || (p.id == 0x8F && p.sub() == 0x99);
  EXPECT_TRUE(unknown);
}

TEST(SimFaults, SilenceMutesReportsAndAnswers) {
  SimRig rig(base + ":faults=silence@50+10");
  // Uses up seconds 0 to 49, so the loop below covers exactly the silent seconds 50 to 59.
  rig.run(50);
  for (int s = 0; s < 10; ++s) {
    EXPECT_TRUE(rig.second().empty()) << s;
    EXPECT_TRUE(rig.ask(0x1F).empty()) << s;
  }
  EXPECT_EQ(rig.second().size(), 2u);
  EXPECT_EQ(frame_name(rig.ask(0x1F).at(0)), "45");
}

TEST(SimFaults, LeapSecondAndUtcOffsetChange) {
  SimRig rig(base + ":faults=leap@100");
  rig.ask(0x8E, {0xA2, 0x03});  // UTC time, so the leap second shows
  rig.run(100);
  std::vector<int> secs, offsets;
  std::vector<bool> pending;
  std::vector<uint32_t> tows;
  for (int s = 0; s < 120; ++s) {
    const std::vector<Frame> f = rig.second();
    tows.push_back(be32(f.at(0).body, 1));
    offsets.push_back(be16(f.at(0).body, 7));
    secs.push_back(f.at(0).body.at(10));
    pending.push_back(ac_minor(f.at(1)) & 0x0080);
  }
  // The second 60 is searched for, since it need not come at second 100, where the fault strikes.
  size_t leap = 0;
  while (leap < secs.size() && secs[leap] != 60) ++leap;
  ASSERT_LT(leap, secs.size() - 1) << "no second 60";
  // Guards the reads at leap - 1 below: at 0 the unsigned index would wrap.
  ASSERT_GT(leap, 0u);
  // Announced, then 23:59:59-style 59, 60, 0 in UTC, while GPS time runs on.
  EXPECT_TRUE(pending[0]);
  EXPECT_TRUE(pending[leap]);
  EXPECT_FALSE(pending[leap + 1]);
  EXPECT_EQ(secs[leap - 1], 59);
  EXPECT_EQ(secs[leap + 1], 0);
  EXPECT_EQ(offsets[leap], 18);
  EXPECT_EQ(offsets[leap + 1], 19);
  // Compared from the second entry on; a repeated or skipped GPS second at the leap would break
  // the chain.
  for (size_t i = 1; i < tows.size(); ++i) EXPECT_EQ(tows[i], tows[i - 1] + 1);

  SimRig jump(base + ":faults=utc@100");
  jump.run(100);
  // Here the offset is already 19 in second 100 itself, with no leap second announced in the one
  // after.
  const Frame ab = jump.run(1).at(0);
  EXPECT_EQ(be16(ab.body, 7), 19);
  EXPECT_FALSE(ac_minor(jump.run(1).at(1)) & 0x0080);
}

TEST(SimFaults, AntennaAlarmLosesTheSatellitesAndHoldsOver) {
  SimRig rig(base + ":faults=alarms@400+60");
  ASSERT_TRUE(rig.run_until_locked(400));
  // Goes on from wherever locking ended to two seconds past the alarm's start: locked at tick 250,
  // it runs 152 more and stands at 402.
  rig.run(400 - static_cast<uint32_t>(rig.model.ticks) + 2);
  const Frame ac = rig.second().at(1);
  EXPECT_TRUE(ac_minor(ac) & 0x0002);  // antenna open
  EXPECT_TRUE(ac_minor(ac) & 0x0008);  // no satellites
  EXPECT_EQ(ac_gps_status(ac), 8);
  EXPECT_EQ(ac_disc_mode(ac), 2);      // auto holdover
  EXPECT_EQ(rig.ask(0x27).at(0).body.at(0), 0);
  rig.run(60);
  // Satellites back, recovery, then locked again.
  EXPECT_TRUE(rig.run_until([](const Frame& f) { return ac_disc_mode(f) == 4; }, 120));
  EXPECT_TRUE(rig.run_until([](const Frame& f) { return ac_disc_mode(f) == 0 && ac_minor(f) == 0; }, 600));
}

TEST(SimFaults, CriticalAlarmForItsLength) {
  SimRig rig(base + ":faults=critical@30+5");
  rig.run(30);
  for (int s = 0; s < 5; ++s) EXPECT_EQ(ac_critical(rig.second().at(1)), 0x0010);
  // Second 35, the first after the alarm's seconds 30 to 34.
  EXPECT_EQ(ac_critical(rig.second().at(1)), 0);
}

TEST(SimFaults, FaultListsAreParsedOrRefused) {
  std::vector<vdoc::sim::Fault> f;
  std::string error;
  ASSERT_TRUE(vdoc::sim::parse_faults("corrupt@10/5,silence@30+8", f, error)) << error;
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].at, 10u);
  EXPECT_EQ(f[0].every, 5u);
  // From 10 in steps of 5 the fault strikes at 10, 15, 20, so 15 is a hit and 16 is not.
  EXPECT_TRUE(vdoc::sim::fault_active(f[0], 15));
  EXPECT_FALSE(vdoc::sim::fault_active(f[0], 16));
  EXPECT_EQ(f[1].length, 8u);
  // A start of 30 and a length of 8 cover 30 to 37; the end, 38, is outside.
  EXPECT_TRUE(vdoc::sim::fault_active(f[1], 37));
  EXPECT_FALSE(vdoc::sim::fault_active(f[1], 38));
  f.clear();
  ASSERT_TRUE(vdoc::sim::parse_faults("all", f, error));
  EXPECT_EQ(f.size(), 12u);
  // all@AT: the same mix, moved so that its first fault is at AT.
  std::vector<vdoc::sim::Fault> moved;
  ASSERT_TRUE(vdoc::sim::parse_faults("all@10", moved, error)) << error;
  ASSERT_EQ(moved.size(), f.size());
  EXPECT_EQ(moved[0].at, 10u);
  // Spacing is kept: if the mix began at 60 and 90, the moved one would have 10 and 40. Adding on
  // both sides avoids subtracting unsigned times.
  for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(moved[i].at + f[0].at, f[i].at + 10) << i;
  for (const char* bad : {"fire", "corrupt@", "corrupt@x", "silence+-3", "drop/1e3", "all+5", "all@x"}) {
    f.clear();
    // Emptied each time, so a message left by the previous bad list cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(vdoc::sim::parse_faults(bad, f, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}
