// The stability library against Stable32's tables, the NBS14 known
// answers, gaps, MTIE's sliding window and the averaging-factor lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "adev/stab_live.h"
#include "adev/stability.h"

using namespace vdoc;

namespace {

const std::string ref_dir = std::string(VDOC_DATA_DIR) + "/adev-ref/";

std::vector<double> read_readings(const std::string& path) {
  std::vector<double> x;
  std::ifstream f(path);
  double v;
  while (f >> v) x.push_back(v);
  return x;
}

struct RefRow {
  long af = 0;
  double tau = 0;
  long n = 0;
  bool has_alpha = false;
  int alpha = 0;
  double min = 0, sigma = 0, max = 0;  // min, max 0: no bounds in the table
};

std::vector<RefRow> read_table(const std::string& path) {
  std::vector<RefRow> rows;
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);  // af,tau,n,alpha,min,sigma,max
  while (std::getline(f, line)) {
    std::vector<std::string> field;
    std::stringstream ss(line);
    for (std::string s; std::getline(ss, s, ',');) field.push_back(s);
    if (field.size() != 7) continue;
    RefRow r;
    r.af = std::stol(field[0]);
    r.tau = std::stod(field[1]);
    r.n = std::stol(field[2]);
    r.has_alpha = !field[3].empty();
    if (r.has_alpha) r.alpha = std::stoi(field[3]);
    r.min = std::stod(field[4]);
    r.sigma = std::stod(field[5]);
    r.max = std::stod(field[6]);
    rows.push_back(r);
  }
  return rows;
}

StabKind kind_of_table(const std::string& file) {
  const std::string name = file.substr(0, file.find_first_of("_."));
  return *stab_kind_from_name(name);
}

// Rows where the noise type identified here is not Stable32's, with ours.
// In the counter's all-tau ADEV table, ten factors of white phase noise
// that Stable32 calls flicker PM or white FM: they are exactly the factors
// where the decimated phase, with its trend (frequency offset and drift)
// left in, has a lag-1 autocorrelation above 1/3, so that its delta reaches
// 0.25 and it is differenced once more. Stable32 evidently takes the
// autocorrelation before removing the trend; the trend, not the noise, then
// decides the type. The method removes the trend first, and so do we.
// In PHASE.DAT's octave TOTDEV, two factors where Stable32's octave run
// keeps the white FM of the factor before, while its own all-tau run (which
// is matched) finds flicker PM at the neighbouring factors 127 and 129.
struct AlphaException {
  std::string table;
  long af;
  int ours;
};
const std::vector<AlphaException> alpha_exceptions = {
    {"tic-53230a/adev.csv", 126, 2},   {"tic-53230a/adev.csv", 190, 2},   {"tic-53230a/adev.csv", 360, 2},
    {"tic-53230a/adev.csv", 408, 2},   {"tic-53230a/adev.csv", 789, 2},   {"tic-53230a/adev.csv", 890, 2},
    {"tic-53230a/adev.csv", 1004, 2},  {"tic-53230a/adev.csv", 1370, 2},  {"tic-53230a/adev.csv", 1658, 2},
    {"tic-53230a/adev.csv", 1824, 2},  {"phasedat/totdev_octave.csv", 128, 1},
    {"phasedat/totdev_octave.csv", 256, 1},
};

const AlphaException* alpha_exception(const std::string& table, long af) {
  for (const AlphaException& e : alpha_exceptions)
    if (e.table == table && e.af == af) return &e;
  return nullptr;
}

class ReferenceTable : public testing::TestWithParam<std::string> {};

// Every row of a table: sigma to 1e-4, the term count and alpha exactly,
// the bounds to 1e-3, computed as Stable32 ran them (the table's averaging
// factors in order).
TEST_P(ReferenceTable, MatchesStable32) {
  const std::string table = GetParam();
  const std::string folder = table.substr(0, table.find('/'));
  const std::vector<double> x = read_readings(ref_dir + folder + "/input.txt");
  const std::vector<RefRow> ref = read_table(ref_dir + table);
  ASSERT_GT(x.size(), 1000u);
  ASSERT_FALSE(ref.empty());
  std::vector<long> afs;
  for (const RefRow& r : ref) afs.push_back(r.af);
  const StabKind kind = kind_of_table(table.substr(folder.size() + 1));
  const std::vector<StabPoint> ours = stab_table(kind, PhaseSeries{x, 1.0}, afs);
  ASSERT_EQ(ours.size(), ref.size());
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const RefRow& r = ref[i];
    const StabPoint& p = ours[i];
    SCOPED_TRACE(table + " af " + std::to_string(r.af));
    EXPECT_DOUBLE_EQ(p.tau, r.tau);
    EXPECT_EQ(p.n, r.n);
    EXPECT_NEAR(p.sigma / r.sigma, 1, 1e-4);
    if (!r.has_alpha) {
      EXPECT_FALSE(p.alpha);
      EXPECT_FALSE(p.min || p.max);
      continue;
    }
    ASSERT_TRUE(p.alpha);
    const AlphaException* e = alpha_exception(table, r.af);
    EXPECT_EQ(*p.alpha, e ? e->ours : r.alpha);
    if (r.min == 0 || e) continue;
    ASSERT_TRUE(p.min && p.max);
    EXPECT_NEAR(*p.min / r.min, 1, 1e-3);
    EXPECT_NEAR(*p.max / r.max, 1, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stable32, ReferenceTable,
    testing::Values("phasedat/adev.csv", "phasedat/adev_octave.csv", "phasedat/oadev.csv",
                    "phasedat/oadev_octave.csv", "phasedat/mdev.csv", "phasedat/mdev_octave.csv",
                    "phasedat/tdev.csv", "phasedat/tdev_octave.csv", "phasedat/hdev.csv", "phasedat/hdev_octave.csv",
                    "phasedat/ohdev.csv", "phasedat/ohdev_octave.csv", "phasedat/totdev.csv",
                    "phasedat/totdev_octave.csv", "phasedat/mtie.csv", "phasedat/tierms.csv", "tic-53230a/adev.csv",
                    "tic-53230a/oadev.csv", "tic-53230a/mdev.csv", "tic-53230a/tdev.csv", "tic-53230a/hdev.csv",
                    "tic-53230a/ohdev.csv", "tic-53230a/totdev.csv", "tic-53230a/tierms.csv"),
    [](const testing::TestParamInfo<std::string>& info) {
      std::string name = info.param.substr(0, info.param.find('.'));
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

// The NBS14 sets as frequency data, at tau0 1 s and 10 s: the deviations of
// frequency do not change with tau0, tau and TDEV scale with it.
TEST(Stability, Nbs14KnownAnswersFromFrequency) {
  const std::vector<double> nine = read_readings(ref_dir + "nbs14-10-freq.txt");
  std::vector<double> thousand;
  for (uint64_t n = 1234567890; thousand.size() < 1000; n = n * 16807 % 2147483647)
    thousand.push_back(static_cast<double>(n) / 2147483647.0);
  struct Case {
    const std::vector<double>* y;
    StabKind kind;
    long af;
    double sigma;
    long n;  // 0: not published
  };
  const Case cases[] = {
      {&nine, StabKind::adev, 1, 91.22945, 8},          {&nine, StabKind::adev, 2, 115.8082, 3},
      {&nine, StabKind::oadev, 1, 91.22945, 8},         {&nine, StabKind::oadev, 2, 85.95287, 6},
      {&thousand, StabKind::adev, 1, 2.922319e-01, 0},  {&thousand, StabKind::adev, 10, 9.965736e-02, 0},
      {&thousand, StabKind::adev, 100, 3.897804e-02, 0}, {&thousand, StabKind::oadev, 1, 2.922319e-01, 0},
      {&thousand, StabKind::oadev, 10, 9.159953e-02, 0}, {&thousand, StabKind::oadev, 100, 3.241343e-02, 0},
  };
  for (double tau0 : {1.0, 10.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(stab_kind_name(c.kind)) + " af " + std::to_string(c.af) + " tau0 " +
                   std::to_string(tau0));
      const std::vector<double> x = phase_from_frequency(*c.y, tau0);
      const StabPoint p = stab_point(c.kind, PhaseSeries{x, tau0}, c.af);
      EXPECT_NEAR(p.sigma / c.sigma, 1, 2e-7);
      EXPECT_DOUBLE_EQ(p.tau, c.af * tau0);
      if (c.n) {
        EXPECT_EQ(p.n, c.n);
      }
    }
    const std::vector<double> x = phase_from_frequency(thousand, tau0);
    const double mdev = stab_value(StabKind::mdev, PhaseSeries{x, tau0}, 10).sigma;
    EXPECT_NEAR(stab_value(StabKind::tdev, PhaseSeries{x, tau0}, 10).sigma, mdev * 10 * tau0 / std::sqrt(3.0),
                1e-12 * tau0);
  }
}

// Two runs of readings with a gap between them: each kind is the pooled
// statistics of the two halves, never of the spliced whole (whose phase
// step at the joint would dominate it).
TEST(Stability, GapSplitsTheSeries) {
  std::vector<double> first, second;
  uint64_t n = 42;
  auto noise = [&n] { return static_cast<double>(n = n * 16807 % 2147483647) / 2147483647.0 - 0.5; };
  double phase = 0;
  for (int i = 0; i < 600; ++i) first.push_back(phase += 1e-9 * noise());
  phase += 1e-3;  // the receiver's phase jumped while nothing was recorded
  for (int i = 0; i < 400; ++i) second.push_back(phase += 1e-9 * noise());
  std::vector<double> spliced = first;
  spliced.insert(spliced.end(), second.begin(), second.end());
  const PhaseSeries halves[] = {{first, 1.0}, {second, 1.0}};
  for (int k = 0; k < stab_kind_count; ++k) {
    const StabKind kind = static_cast<StabKind>(k);
    for (long af : {1L, 4L, 32L}) {
      SCOPED_TRACE(std::string(stab_kind_name(kind)) + " af " + std::to_string(af));
      const StabValue a = stab_value(kind, halves[0], af), b = stab_value(kind, halves[1], af);
      const StabValue both = stab_value(kind, halves, af);
      const StabValue whole = stab_value(kind, PhaseSeries{spliced, 1.0}, af);
      EXPECT_EQ(both.n, a.n + b.n);
      const double expected = kind == StabKind::mtie
                                  ? std::max(a.sigma, b.sigma)
                                  : std::sqrt((a.sigma * a.sigma * a.n + b.sigma * b.sigma * b.n) / (a.n + b.n));
      EXPECT_NEAR(both.sigma / expected, 1, 1e-12);
      EXPECT_GT(whole.sigma, 10 * both.sigma);
      const StabPoint p = stab_point(kind, halves, af);
      EXPECT_EQ(p.sigma, both.sigma);
      if (stab_kind_has_bounds(kind)) {
        ASSERT_TRUE(p.min && p.max);
        EXPECT_LT(*p.min, p.sigma);
        EXPECT_GT(*p.max, p.sigma);
      }
    }
  }
}

// MTIE's monotone queues against the peak-to-peak of every window, on a
// random walk, for windows from two readings to the whole series.
// A record parted by many gaps: the degrees of freedom of its segments add,
// whether sizes repeat or not, and a segment too short for the factor adds none.
TEST(Stability, PooledDegreesOfFreedomAreTheSegmentsSummed) {
  const std::vector<std::size_t> sizes = {3, 17, 105, 105, 105, 4000, 4000};
  for (StabKind kind : {StabKind::adev, StabKind::oadev, StabKind::mdev, StabKind::hdev, StabKind::totdev})
    for (int alpha : {2, 1, 0, -1})
      for (long af : {1L, 8L, 64L}) {
        double sum = 0;
        for (std::size_t n : sizes) sum += stab_edf(kind, alpha, af, n);
        EXPECT_NEAR(stab_pooled_edf(kind, alpha, af, sizes), sum, 1e-9 * std::max(1.0, sum))
            << static_cast<int>(kind) << " alpha " << alpha << " af " << af;
      }
}

TEST(Stability, MtieSlidingWindowIsEveryWindowsPeakToPeak) {
  std::vector<double> x;
  uint64_t n = 7;
  double phase = 0;
  for (int i = 0; i < 300; ++i) x.push_back(phase += static_cast<double>(n = n * 16807 % 2147483647) / 2147483647.0 - 0.5);
  for (long af : {1L, 2L, 3L, 17L, 64L, 150L, 298L, 299L}) {
    double worst = 0;
    for (std::size_t i = 0; i + af < x.size(); ++i) {
      const auto [lo, hi] = std::minmax_element(x.begin() + i, x.begin() + i + af + 1);
      worst = std::max(worst, *hi - *lo);
    }
    const StabValue v = stab_value(StabKind::mtie, PhaseSeries{x, 1.0}, af);
    EXPECT_EQ(v.sigma, worst) << "af " << af;
    EXPECT_EQ(v.n, static_cast<long>(x.size()) - af) << "af " << af;
  }
  EXPECT_EQ(stab_value(StabKind::mtie, PhaseSeries{x, 1.0}, 300).n, 0);
}

// The averaging factors of each spacing are those of Stable32's tables.
TEST(Stability, AveragingFactorsAsStable32FormsThem) {
  struct Case {
    std::string table;
    TauSpacing spacing;
  };
  const Case cases[] = {
      {"phasedat/adev.csv", TauSpacing::all},          {"phasedat/oadev.csv", TauSpacing::all},
      {"phasedat/hdev.csv", TauSpacing::all},          {"phasedat/tierms.csv", TauSpacing::all},
      {"phasedat/totdev.csv", TauSpacing::all},        {"tic-53230a/adev.csv", TauSpacing::all},
      {"phasedat/adev_octave.csv", TauSpacing::octave}, {"phasedat/mdev_octave.csv", TauSpacing::octave},
      {"phasedat/totdev_octave.csv", TauSpacing::octave}, {"phasedat/mtie.csv", TauSpacing::octave},
      {"tic-53230a/hdev.csv", TauSpacing::octave},     {"tic-53230a/totdev.csv", TauSpacing::octave},
  };
  for (const Case& c : cases) {
    const std::string folder = c.table.substr(0, c.table.find('/'));
    const std::size_t readings = read_readings(ref_dir + folder + "/input.txt").size();
    std::vector<long> expected;
    for (const RefRow& r : read_table(ref_dir + c.table)) expected.push_back(r.af);
    EXPECT_EQ(stab_averaging_factors(kind_of_table(c.table.substr(folder.size() + 1)), readings, c.spacing), expected)
        << c.table;
  }
  EXPECT_EQ(stab_averaging_factors(StabKind::oadev, 1001, TauSpacing::decade),
            (std::vector<long>{1, 2, 4, 10, 20, 40, 100, 200}));
  EXPECT_TRUE(stab_averaging_factors(StabKind::adev, 2, TauSpacing::all).empty());
}

}  // namespace

namespace {

// A long record fed one reading at a time, with a gap and then a restart:
// every kind the live sums keep equals the file's statistics of the same
// readings, segment for segment; TOTDEV, from the history, equals the file's
// table row for row, noise type and bounds included.
TEST(LiveStability, EqualsTheFileStatisticsOfTheSameReadings) {
  std::vector<double> x;
  uint64_t n = 99;
  double walk = 0;
  for (int i = 0; i < 30000; ++i) {
    n = n * 16807 % 2147483647;
    x.push_back((walk += 1e-12 * (static_cast<double>(n) / 2147483647.0 - 0.5)) + 1e-9 * ((i * 7919) % 101) / 101.0);
  }
  const std::span<const double> all(x);
  LiveStability live = make_live_stability(1.0, 4096, 40000);
  for (int i = 0; i < 18000; ++i) live_add(live, x[i]);
  live_gap(live);
  for (int i = 18000; i < 30000; ++i) live_add(live, x[i]);
  const PhaseSeries parts[] = {{all.subspan(0, 18000), 1.0}, {all.subspan(18000), 1.0}};
  auto expect_same = [](const LiveStability& l, std::span<const PhaseSeries> segments) {
    for (int k = 0; k < stab_kind_count; ++k) {
      const StabKind kind = static_cast<StabKind>(k);
      const std::vector<StabPoint> rows = live_table(l, kind);
      std::vector<long> afs;  // the factors 1 .. 4096 with terms
      for (long af = 1; af <= 4096; af *= 2)
        if (stab_value(kind, segments, af).n > 0) afs.push_back(af);
      ASSERT_EQ(rows.size(), afs.size()) << stab_kind_name(kind);
      const std::vector<StabPoint> file = stab_table(kind, segments, afs);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const StabPoint& p = rows[i];
        SCOPED_TRACE(std::string(stab_kind_name(kind)) + " af " + std::to_string(p.af));
        EXPECT_EQ(p.af, file[i].af);
        EXPECT_EQ(p.n, file[i].n);
        EXPECT_NEAR(p.sigma / file[i].sigma, 1, 1e-9);
        EXPECT_EQ(p.alpha.has_value(), stab_kind_has_bounds(kind));
        if (kind == StabKind::totdev) {
          EXPECT_EQ(p.alpha, file[i].alpha);
          EXPECT_EQ(p.min, file[i].min);
          EXPECT_EQ(p.max, file[i].max);
        }
        if (p.min) {
          EXPECT_LT(*p.min, p.sigma);
        }
      }
    }
  };
  expect_same(live, parts);
  live_restart(live);
  for (int i = 25000; i < 30000; ++i) live_add(live, x[i]);
  const PhaseSeries after_restart{all.subspan(25000), 1.0};
  expect_same(live, std::span(&after_restart, 1));
}

// After a gap the live noise type is the current segment's alone: loud
// white phase noise before the gap does not make the quiet white frequency
// noise after it look like phase noise.
TEST(LiveStability, NoiseTypeAfterAGapIsTheCurrentSegments) {
  LiveStability live = make_live_stability(1.0, 16);
  uint64_t n = 5;
  auto uniform = [&n] { return static_cast<double>(n = n * 16807 % 2147483647) / 2147483647.0 - 0.5; };
  for (int i = 0; i < 5000; ++i) live_add(live, 1e-6 * uniform());
  live_gap(live);
  double phase = 0;
  for (int i = 0; i < 5000; ++i) live_add(live, phase += 1e-12 * uniform());
  for (StabKind kind : {StabKind::adev, StabKind::oadev, StabKind::mdev}) {
    const std::vector<StabPoint> rows = live_table(live, kind);
    ASSERT_EQ(rows.size(), 5u);
    for (const StabPoint& p : rows) EXPECT_EQ(p.alpha, 0) << stab_kind_name(kind) << " af " << p.af;
  }
}

// A history that has dropped its oldest readings: TOTDEV is that of the
// readings kept, the first segment cut at the front with its time moved on.
TEST(LiveStability, HistoryKeepsTheNewestReadings) {
  std::vector<double> x;
  for (int i = 0; i < 1000; ++i) x.push_back(1e-9 * ((i * 7919) % 101) + 1e-12 * i * i);
  LiveStability live = make_live_stability(1.0, 64, 300);
  for (int i = 0; i < 500; ++i) live_add(live, x[i], 60000.0 + i / 86400.0);
  live_gap(live);
  for (int i = 500; i < 700; ++i) live_add(live, x[i], 61000.0 + (i - 500) / 86400.0);
  // Dropped down to 300 readings each time 310 were held, at the last one too.
  ASSERT_EQ(live.history.size(), 300u);
  ASSERT_EQ(live.history_segments.size(), 2u);
  EXPECT_EQ(live.history_segments[0].count, 100);
  EXPECT_NEAR(live.history_segments[0].mjd, 60000.0 + 400 / 86400.0, 1e-9);
  EXPECT_EQ(live.history_segments[1].mjd, 61000.0);
  const std::span<const double> all(x);
  const PhaseSeries kept[] = {{all.subspan(400, 100), 1.0}, {all.subspan(500, 200), 1.0}};
  const std::vector<StabPoint> rows = live_table(live, StabKind::totdev);
  ASSERT_FALSE(rows.empty());
  for (const StabPoint& p : rows) {
    const StabValue v = stab_value(StabKind::totdev, kept, p.af);
    EXPECT_EQ(p.n, v.n) << p.af;
    EXPECT_NEAR(p.sigma / v.sigma, 1, 1e-12) << p.af;
  }
  EXPECT_TRUE(live_table(make_live_stability(1.0, 64), StabKind::totdev).empty());  // no history, no TOTDEV
}

}  // namespace
