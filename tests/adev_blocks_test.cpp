// The OADEV block sums against the full computation over the same ring:
// through several wraps of random data with a huge spike that later leaves
// the window, and after the ring was reset or written directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "adev/adev_blocks.h"
#include "adev/adev_q.h"
#include "core/startup.h"
#include "support/adev_samples.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// A wandering PPS offset with white noise on it, and a noisy oscillator.
struct Walk {
  uint32_t seed = 2024;
  double pps = 0;

  double uniform() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
  }
  void add(int samples) {
    for (int k = 0; k < samples; ++k) {
      pps = 0.999 * pps + uniform();
      add_adev_sample(pps + 3.0 * uniform(), 0.002 * uniform());
    }
  }
};

// Every tau with a row, both kinds: the deviation from the block sums equals
// the full one to double-precision rounding, with the same term count, and
// the table shows it.
void expect_cache_matches_full(const char* where) {
  for (int kind : {ADEV_KIND_PPS, ADEV_KIND_OSC}) {
    AdevTable t;
    const int rows = adev_fill_table(kind, ADEV_TYPE_OADEV, t);
    int row = 0;
    for (int32_t n = 1; n <= 10000; n = adev_next_tau(n), ++row) {
      double s = -1;
      int64_t m = -1;
      ASSERT_TRUE(adev_blocks_sum(kind, n, s, m)) << where << " tau " << n;
      int32_t terms = -1;
      const double full = adev_compute(adev_state.adev_q_count, kind, n, ADEV_TYPE_OADEV, terms);
      ASSERT_EQ(m, terms) << where << " kind " << kind << " tau " << n;
      if (terms == 0) {
        EXPECT_EQ(s, 0.0) << where << " kind " << kind << " tau " << n;
        continue;
      }
      const double cached = std::sqrt(s / (2.0 * static_cast<double>(m))) / n;
      EXPECT_NEAR(cached, full, 1e-12 * full) << where << " kind " << kind << " tau " << n;
      if (row < rows) {
        EXPECT_EQ(t.row[row].terms, terms) << where << " kind " << kind << " tau " << n;
        EXPECT_NEAR(t.row[row].value, full, 1e-6 * full) << where << " kind " << kind << " tau " << n;
      }
    }
  }
}

TEST(AdevBlocks, MatchFullSumsThroughWrapsAndASpike) {
  prepare_adev_screen('m');
  init_queues();
  Walk w;
  w.add(100);
  expect_cache_matches_full("100 samples");  // the blocks start from here, sample by sample
  w.add(29900);
  add_adev_sample(1e30, 1e28);  // 1e21 s of phase: squared, it swamps every other term
  w.add(500);
  expect_cache_matches_full("spike inside");
  // Checks at odd places through the spike's departure and two more wraps.
  for (int step : {9000, 12345, 257, 255, 1, 4000, 22001, 17}) {
    w.add(step);
    expect_cache_matches_full("after the spike");
  }
  for (int k = 0; k < 130; ++k) {  // every place of the newest sample within a block
    w.add(1);
    expect_cache_matches_full("sample by sample");
  }
  int32_t terms = 0;
  EXPECT_LT(adev_compute(adev_state.adev_q_count, ADEV_KIND_PPS, 1, ADEV_TYPE_OADEV, terms), 1e-8);  // it has left
}

TEST(AdevBlocks, MatchFullSumsAfterTheRingIsReset) {
  struct Reset {
    const char* name;
    void (*reset)();
    int then_add;
  };
  const Reset cases[] = {
      {"init_queues", [] { init_queues(); }, 5000},
      {"init_queues, nothing added", [] { init_queues(); }, 0},
      {"init_queues, a few samples", [] { init_queues(); }, 7},
      {"counts cleared directly", [] { adev_state.adev_q_in = adev_state.adev_q_out = adev_state.adev_q_count = 0; }, 3000},
      {"counts cleared, refilled past a wrap", [] { adev_state.adev_q_in = adev_state.adev_q_out = adev_state.adev_q_count = 0; }, 30000},
      {"a slot written directly",
       [] {
         adev_q[adev_state.adev_q_out + 100] = AdevEntry{123.0f, 4.5f};
         adev_blocks_forget();
       },
       0},
  };
  for (const Reset& c : cases) {
    prepare_adev_screen('m');
    init_queues();
    Walk w;
    w.add(25000);
    expect_cache_matches_full("before the reset");
    c.reset();
    w.add(c.then_add);
    expect_cache_matches_full(c.name);
    w.add(1000);  // and the rebuilt blocks follow new samples
    expect_cache_matches_full(c.name);
  }
}

TEST(AdevBlocks, OnlyTheTausOfTheSequenceAreCached) {
  prepare_adev_screen('m');
  Walk w;
  w.add(2000);
  double s = 0;
  int64_t m = 0;
  for (int32_t n : {0, -1, 3, 7, 999}) EXPECT_FALSE(adev_blocks_sum(ADEV_KIND_PPS, n, s, m)) << n;
  EXPECT_FALSE(adev_blocks_sum(2, 1, s, m));
  // A tau too long for the samples held has no terms, cached or not.
  for (int32_t n : {1000, 1001, 20000}) {
    ASSERT_TRUE(adev_blocks_sum(ADEV_KIND_OSC, n, s, m)) << n;
    EXPECT_EQ(m, 0) << n;
    EXPECT_EQ(s, 0.0) << n;
  }
  // Other taus and part of the ring still come from the full sums.
  int32_t terms = 0;
  EXPECT_GT(adev_compute(1000, ADEV_KIND_PPS, 3, ADEV_TYPE_OADEV, terms), 0.0);
  EXPECT_EQ(terms, 994);
}

}  // namespace
