// The ADEV sample ring, the deviation sums and the tables they fill,
// against the published NIST test sets and the known simple series.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adev/adev_file.h"
#include "adev/adev_q.h"
#include "core/startup.h"
#include "state/screen_layout.h"
#include "support/adev_samples.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Samples go in as PPS nanoseconds, so a table value is 1e-9 times the
// deviation of the series in its own units.
double in_units(float value) { return static_cast<double>(value) / 1e-9; }

struct Published {
  int32_t tau;
  double value;
  int32_t terms;
};

// Compares the rows of a table whose taus appear in the published list.
void expect_published(const AdevTable& t, const std::vector<Published>& want, double rel_tol, const char* what) {
  for (const Published& p : want) {
    bool found = false;
    for (int j = 0; j < t.rows; ++j) {
      if (t.row[j].tau != p.tau) continue;
      found = true;
      EXPECT_NEAR(in_units(t.row[j].value) / p.value, 1.0, rel_tol) << what << " tau " << p.tau;
      EXPECT_EQ(t.row[j].terms, p.terms) << what << " tau " << p.tau;
    }
    EXPECT_TRUE(found) << what << " tau " << p.tau;
  }
}

void fill_both_kinds(int type, int want_rows, const std::vector<Published>& want, double rel_tol, const char* what) {
  AdevTable t;
  for (int kind : {ADEV_KIND_PPS, ADEV_KIND_OSC}) {
    EXPECT_EQ(adev_fill_table(kind, type, t), want_rows) << what << " kind " << kind;
    expect_published(t, want, rel_tol, what);
  }
}

// NBS14: ADEV tau 2 has only 3 terms, so the table stops after tau 1.
const std::vector<Published> nbs14_oadev{{1, 91.22945, 8}, {2, 85.95287, 6}};
const std::vector<Published> nbs14_adev{{1, 91.22945, 8}};

// The 1000-point suite: 1001 phase points give N - 2n overlapping terms and
// 1000 / n - 1 non-overlapping ones.
const std::vector<Published> nbs1000_adev{{1, 2.922319e-01, 999}, {10, 9.965736e-02, 99}, {100, 3.897804e-02, 9}};
const std::vector<Published> nbs1000_oadev{{1, 2.922319e-01, 999}, {10, 9.159953e-02, 981}, {100, 3.241343e-02, 801}};

}  // namespace

// How close a single-precision queue gets: each phase point is rounded to
// 24 bits, about 6e-8 of its size. Phases that stay small (the NBS14 phase
// file with its 5 decimals, or any set summed from frequency with the mean
// taken out) then give deviations within 1e-7 of the published values, which
// carry 7 digits: we allow 2e-7. Summed as they stand the phases drift away
// from 0 (to about 7000 for NBS14 and 500 for the 1000-point suite, OSC
// samples a hundred times smaller) and the rounding of each point grows with
// them: the deviations then agree to within 2e-6, and we allow 5e-6. The
// sums themselves are double precision throughout.
constexpr double small_phase_tol = 2e-7;
constexpr double drifting_phase_tol = 5e-6;

struct Conversion {
  bool subtract_mean;
  double rel_tol;
  const char* name;
};
constexpr Conversion conversions[] = {{false, drifting_phase_tol, "summed as it stands"},
                                      {true, small_phase_tol, "mean taken out"}};

TEST(AdevReference, Nbs14TenPoints) {
  prepare_adev_screen('m');
  const std::vector<double> phase = read_reference_set("nbs14-10-phase.txt");
  ASSERT_EQ(phase.size(), 10u);
  add_phase_series(phase);
  // 10 samples: OADEV taus 1 and 2, ADEV tau 1 only (tau 2 has 3 terms).
  fill_both_kinds(ADEV_TYPE_OADEV, 2, nbs14_oadev, small_phase_tol, "phase file OADEV");
  fill_both_kinds(ADEV_TYPE_ADEV, 1, nbs14_adev, small_phase_tol, "phase file ADEV");
  // The row the table leaves out, and the first tau without terms.
  int32_t terms = 0;
  EXPECT_NEAR(adev_compute(10, ADEV_KIND_PPS, 2, ADEV_TYPE_ADEV, terms) / 1e-9 / 115.8082, 1.0, small_phase_tol);
  EXPECT_EQ(terms, 3);
  EXPECT_EQ(adev_compute(10, ADEV_KIND_PPS, 5, ADEV_TYPE_OADEV, terms), 0.0);
  EXPECT_EQ(terms, 0);

  const std::vector<double> freq = read_reference_set("nbs14-10-freq.txt");
  ASSERT_EQ(freq.size(), 9u);
  for (const Conversion& c : conversions) {
    init_queues();
    add_phase_series(phase_from_frequency(freq, c.subtract_mean));
    fill_both_kinds(ADEV_TYPE_OADEV, 2, nbs14_oadev, c.rel_tol, c.name);
    fill_both_kinds(ADEV_TYPE_ADEV, 1, nbs14_adev, c.rel_tol, c.name);
  }
}

TEST(AdevReference, Nbs1000PointSuite) {
  prepare_adev_screen('m');
  const std::vector<double> y = nbs_1000_frequency();
  ASSERT_EQ(y[1], 395529916.0 / 2147483647.0);  // the generator's published check values
  ASSERT_EQ(y[3], 633705974.0 / 2147483647.0);
  for (const Conversion& c : conversions) {
    init_queues();
    add_phase_series(phase_from_frequency(y, c.subtract_mean));
    ASSERT_EQ(adev_state.adev_q_count, 1001);
    // Taus 1 to 200 in both types: tau 500 has a single term.
    fill_both_kinds(ADEV_TYPE_OADEV, 8, nbs1000_oadev, c.rel_tol, c.name);
    fill_both_kinds(ADEV_TYPE_ADEV, 8, nbs1000_adev, c.rel_tol, c.name);
  }
  AdevTable t;
  adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_ADEV, t);
  EXPECT_EQ(t.row[7].tau, 200);
  EXPECT_EQ(t.row[7].terms, 4);
  adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t);
  EXPECT_EQ(t.row[7].terms, 601);
}

TEST(AdevQueue, RingKeepsTheNewest22000) {
  prepare_adev_screen('m');
  for (int k = 0; k < 22000; ++k) add_adev_sample(k, -k);
  EXPECT_EQ(adev_state.adev_q_count, 22000);
  EXPECT_EQ(adev_state.adev_q_in, 22000);
  EXPECT_EQ(adev_state.adev_q_out, 0);
  add_adev_sample(22000, -22000);
  EXPECT_EQ(adev_state.adev_q_count, 22000);
  EXPECT_EQ(adev_state.adev_q_out, 1);
  EXPECT_EQ(adev_state.adev_q_in, 0);
  EXPECT_EQ(adev_get_sample(ADEV_KIND_PPS, 0), 1.0);
  EXPECT_EQ(adev_get_sample(ADEV_KIND_PPS, 21999), 22000.0);
  add_adev_sample(22001, -22001);
  EXPECT_EQ(adev_state.adev_q_out, 2);
  EXPECT_EQ(adev_state.adev_q_in, 1);
  EXPECT_EQ(adev_state.adev_q_count, 22000);
  // Across the wrap, oldest first; OSC comes back times 100.
  EXPECT_EQ(adev_get_sample(ADEV_KIND_PPS, 21998), 22000.0);
  EXPECT_EQ(adev_get_sample(ADEV_KIND_PPS, 21999), 22001.0);
  EXPECT_EQ(adev_get_sample(ADEV_KIND_OSC, 21999), -2200100.0);
  EXPECT_EQ(adev_get_sample(ADEV_KIND_OSC, 0), -200.0);
}

TEST(AdevQueue, FewerThanSixSamplesGiveNoRows) {
  prepare_adev_screen('m');
  AdevTable t;
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t), 0) << k << " samples";
    add_adev_sample(k % 2, 0);
  }
  EXPECT_EQ(adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t), 1);
  EXPECT_EQ(t.row[0].terms, 4);
  // Out-of-range arguments give 0 and no terms instead of running away.
  int32_t terms = -1;
  EXPECT_EQ(adev_compute(6, ADEV_KIND_PPS, 0, ADEV_TYPE_ADEV, terms), 0.0);
  EXPECT_EQ(terms, 0);
  EXPECT_EQ(adev_compute(6, ADEV_KIND_PPS, -1, ADEV_TYPE_OADEV, terms), 0.0);
  EXPECT_EQ(terms, 0);
  EXPECT_GT(adev_compute(1000, ADEV_KIND_PPS, 1, ADEV_TYPE_OADEV, terms), 0.0);
  EXPECT_EQ(terms, 4);  // no more samples than are held
}

TEST(AdevQueue, FullRingRowsAndTermsForSimpleSeries) {
  struct Series {
    const char* name;
    double (*pps)(int k);
  };
  const Series cases[] = {
      {"constant", [](int) { return 123.25; }},
      {"1 ns per sample", [](int k) { return static_cast<double>(k); }},
  };
  for (const Series& s : cases) {
    prepare_adev_screen('m');
    init_queues();
    for (int k = 0; k < 22000; ++k) add_adev_sample(s.pps(k), s.pps(k));
    AdevTable t;
    ASSERT_EQ(adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t), 13) << s.name;
    int32_t tau = 1;
    for (int j = 0; j < 13; ++j, tau = adev_next_tau(tau)) {
      EXPECT_EQ(t.row[j].tau, tau) << s.name;
      EXPECT_EQ(t.row[j].terms, 22000 - 2 * tau) << s.name;
      EXPECT_LT(t.row[j].value, 1e-18f) << s.name << " tau " << tau;  // its second differences vanish
    }
    ASSERT_EQ(adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_ADEV, t), 11) << s.name;
    tau = 1;
    for (int j = 0; j < 11; ++j, tau = adev_next_tau(tau)) {
      EXPECT_EQ(t.row[j].tau, tau) << s.name;
      EXPECT_EQ(t.row[j].terms, 21999 / tau - 1) << s.name;
      EXPECT_LT(t.row[j].value, 1e-18f) << s.name << " tau " << tau;
    }
  }
}

TEST(AdevQueue, AlternatingSeriesAtTauOne) {
  prepare_adev_screen('m');
  for (int k = 0; k < 100; ++k) add_adev_sample(k % 2, k % 2 ? 1 : -1);
  AdevTable t;
  adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t);
  EXPECT_NEAR(t.row[0].value / (2e-9 / std::sqrt(2.0)), 1.0, 1e-6);
  adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_OADEV, t);  // 1 ppb scales to 1e-7
  EXPECT_NEAR(t.row[0].value / (4e-7 / std::sqrt(2.0)), 1.0, 1e-6);
}

TEST(AdevQueue, PeriodScalesTauAndValue) {
  prepare_adev_screen('m');
  for (int k = 0; k < 100; ++k) add_adev_sample(k % 2, 0);
  adev_mode.adev_period = 10;
  AdevTable t;
  adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t);
  EXPECT_EQ(t.row[1].tau, 20);
  EXPECT_NEAR(t.row[0].value / (2e-10 / std::sqrt(2.0)), 1.0, 1e-6);
}

TEST(AdevQueue, TauSequence) {
  const int32_t want[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
  for (size_t j = 0; j + 1 < std::size(want); ++j) EXPECT_EQ(adev_next_tau(want[j]), want[j + 1]);
  EXPECT_EQ(adev_next_tau(3), 6);
  EXPECT_EQ(adev_next_tau(40), 80);
}

TEST(AdevQueue, GraphScaleFollowsPlotHeight) {
  prepare_adev_screen('m');
  struct Case {
    int16_t plot_height;
    float top, bottom;
  };
  const Case cases[] = {
      {192, 1e-9f, 1e-12f}, {209, 1e-9f, 1e-12f}, {210, 1e-8f, 1e-12f}, {269, 1e-8f, 1e-12f},
      {270, 1e-8f, 1e-13f}, {300, 1e-8f, 1e-13f}, {330, 1e-8f, 1e-14f}, {492, 1e-8f, 1e-14f},
  };
  for (const Case& c : cases) {
    screen_layout.plot_height = c.plot_height;
    AdevTable t;
    adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, t);
    EXPECT_EQ(t.top, c.top) << c.plot_height;
    EXPECT_EQ(t.bottom, c.bottom) << c.plot_height;
  }
}

TEST(AdevUpdate, TablesRefreshOnEveryTenthReport) {
  prepare_adev_screen('m');
  for (int k = 0; k < 30; ++k) add_adev_sample(k % 2, k % 3);
  for (int call = 1; call <= 9; ++call) adev_update();
  EXPECT_EQ(adev_state.pps_adev_table.rows, 0);
  EXPECT_EQ(adev_state.adev_max_rows, 0);
  EXPECT_EQ(row_text(0, 87, 4), "    ");
  adev_update();
  EXPECT_EQ(adev_state.pps_adev_table.kind, ADEV_KIND_PPS);
  EXPECT_EQ(adev_state.pps_adev_table.type, ADEV_TYPE_OADEV);
  EXPECT_EQ(adev_state.pps_adev_table.rows, 4);  // taus 1, 2, 5 and 10 over 30 samples
  EXPECT_EQ(adev_state.osc_adev_table.kind, ADEV_KIND_OSC);
  EXPECT_EQ(adev_state.adev_max_rows, 4);
  EXPECT_EQ(row_text(0, 87, 24), "PPS OADEV over 30 points");
  EXPECT_EQ(row_text(14, 87, 24), "OSC OADEV over 30 points");

  adev_mode.adev_type = ADEV_TYPE_ADEV;
  for (int call = 1; call <= 10; ++call) adev_update();
  EXPECT_EQ(adev_state.pps_adev_table.type, ADEV_TYPE_ADEV);
  EXPECT_EQ(adev_state.osc_adev_table.type, ADEV_TYPE_ADEV);
  EXPECT_EQ(adev_state.pps_adev_table.rows, 3);
  EXPECT_EQ(adev_state.adev_max_rows, 4);  // the largest so far
}

TEST(AdevUpdate, FileDataFillBothTablesFromOneSeries) {
  prepare_adev_screen('m');
  adev_mode.adev_from_file = true;
  for (int k = 0; k < 30; ++k) add_adev_sample(k % 2, 1e6);  // the OSC samples are not used
  adev_state.adev_pps_refresh = adev_state.adev_osc_refresh = 10;
  adev_update();  // the first call after a file refreshes both
  EXPECT_EQ(adev_state.pps_adev_table.kind, ADEV_KIND_PPS);
  EXPECT_EQ(adev_state.pps_adev_table.type, ADEV_TYPE_OADEV);
  EXPECT_EQ(adev_state.osc_adev_table.kind, ADEV_KIND_PPS);
  EXPECT_EQ(adev_state.osc_adev_table.type, ADEV_TYPE_ADEV);
  EXPECT_EQ(adev_state.osc_adev_table.row[0].value, adev_state.pps_adev_table.row[0].value);
  EXPECT_EQ(row_text(0, 87, 25), "FILE OADEV over 30 points");
  EXPECT_EQ(row_text(14, 87, 24), "FILE ADEV over 30 points");
}
