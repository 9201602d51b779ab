// The stability library over a million phase readings: every kind at octave
// averaging factors, with noise type and bounds, as vdoc-stab computes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "adev/stab_live.h"
#include "adev/stability.h"

namespace {

using namespace vdoc;

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// White frequency noise with some white phase noise on top: a GPSDO's PPS
// offset, one reading a second.
const std::vector<double>& million_readings() {
  static std::vector<double> x;
  if (!x.empty()) return x;
  uint32_t seed = 2027;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
  };
  double walk = 0;
  for (int i = 0; i < 1000000; ++i) x.push_back((walk += 1e-12 * uniform()) + 1e-9 * uniform());
  return x;
}

void table_of(benchmark::State& state, StabKind kind) {
  const std::vector<double>& x = million_readings();
  const std::vector<long> afs = stab_averaging_factors(kind, x.size(), TauSpacing::octave);
  for (auto _ : state) benchmark::DoNotOptimize(stab_table(kind, PhaseSeries{x, 1.0}, afs));
  state.counters["taus"] = static_cast<double>(afs.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}

void BM_StabMillionAllKindsOctave(benchmark::State& state) {
  const std::vector<double>& x = million_readings();
  for (auto _ : state)
    for (int k = 0; k < stab_kind_count; ++k) {
      const StabKind kind = static_cast<StabKind>(k);
      const std::vector<long> afs = stab_averaging_factors(kind, x.size(), TauSpacing::octave);
      benchmark::DoNotOptimize(stab_table(kind, PhaseSeries{x, 1.0}, afs));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}
BENCHMARK(BM_StabMillionAllKindsOctave)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", fastest);

#define STAB_KIND_BENCH(KIND)                                                              \
  void BM_StabMillion_##KIND(benchmark::State& state) { table_of(state, StabKind::KIND); } \
  BENCHMARK(BM_StabMillion_##KIND)->Unit(benchmark::kMillisecond);
STAB_KIND_BENCH(adev)
STAB_KIND_BENCH(oadev)
STAB_KIND_BENCH(mdev)
STAB_KIND_BENCH(tdev)
STAB_KIND_BENCH(hdev)
STAB_KIND_BENCH(ohdev)
STAB_KIND_BENCH(totdev)
STAB_KIND_BENCH(mtie)
STAB_KIND_BENCH(tierms)

// The live statistics' cost of one reading, octave factors up to 2^17
// (tau to 36 h at 1 s), after a million readings already taken, with the
// run's 30-day history (its oldest day dropped once it holds 31).
void BM_StabLiveReading(benchmark::State& state) {
  const std::vector<double>& x = million_readings();
  LiveStability live = make_live_stability(1.0, 131072, 30L * 86400);
  for (double v : x) live_add(live, v);
  std::size_t i = 0;
  for (auto _ : state) {
    live_add(live, x[i]);
    if (++i == x.size()) i = 0;
  }
  benchmark::DoNotOptimize(live.taus.back().oadev.sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StabLiveReading)->Unit(benchmark::kNanosecond);

// Every kind's live table with bounds, as a page or a scrape asks for it.
void BM_StabLiveTables(benchmark::State& state) {
  const std::vector<double>& x = million_readings();
  LiveStability live = make_live_stability(1.0, 131072);
  for (double v : x) live_add(live, v);
  for (auto _ : state)
    for (int k = 0; k < stab_kind_count; ++k) benchmark::DoNotOptimize(live_table(live, static_cast<StabKind>(k)));
}
BENCHMARK(BM_StabLiveTables)->Unit(benchmark::kMicrosecond);

// TOTDEV on demand from a full 30-day history at 1 s (2.6 million readings),
// every octave factor to 2^17 with noise type and bounds.
void BM_StabLiveTotdevThirtyDays(benchmark::State& state) {
  const std::vector<double>& x = million_readings();
  constexpr long days30 = 30L * 86400;
  LiveStability live = make_live_stability(1.0, 131072, days30);
  for (long i = 0; i < days30; ++i) live_add(live, x[static_cast<std::size_t>(i) % x.size()] + 1e-9 * (i / 1000000));
  for (auto _ : state) benchmark::DoNotOptimize(live_table(live, StabKind::totdev));
  state.counters["readings"] = static_cast<double>(live.history.size());
}
BENCHMARK(BM_StabLiveTotdevThirtyDays)->Unit(benchmark::kMillisecond);

}  // namespace
