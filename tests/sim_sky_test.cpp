// The simulated sky between its exact solutions: satellites move smoothly,
// the azimuth wraps the short way round north, and the direction's unit
// vector agrees with the elevation.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/sky.h"

using namespace vdoc::sim;

TEST(SimSky, SatellitesMoveSmoothlyThroughEverySecondOfADay) {
  Sky sky;
  sky_init(sky, 7, 0.84, 0.20, 500.0);
  const double pi = 3.141592653589793;
  Sky before = sky;
  const int64_t start = 1'400'000'000;
  for (int64_t t = start; t < start + 86400; ++t) {
    sky_update(sky, t, true, true, 30);
    for (int prn = 1; prn <= MAX_PRN; ++prn) {
      const SatView& s = sky.sat[prn];
      if (!s.exists) continue;
      ASSERT_NEAR(std::sin(s.elevation), s.line[2], 1e-5) << prn << " at " << t;
      if (t == start) continue;
      const SatView& b = before.sat[prn];
      ASSERT_LT(std::fabs(s.elevation - b.elevation), 0.001) << prn << " at " << t;  // rad in a second
      if (s.elevation > 0.1 && b.elevation > 0.1) {
        double turn = std::fabs(s.azimuth - b.azimuth);
        if (turn > pi) turn = 2 * pi - turn;  // across north
        ASSERT_LT(turn, 0.01) << prn << " at " << t;
        ASSERT_GE(s.azimuth, 0.0);
        ASSERT_LT(s.azimuth, 2 * pi);
      }
      ASSERT_LT(std::fabs(s.range_rate), 1000.0) << prn << " at " << t;  // m/s
    }
    before = sky;
  }
}
