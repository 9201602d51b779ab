// ADEV tables over a full ring of 22000 samples, and the whole refresh that
// every tenth supplemental report runs (two fills and two tables drawn).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "adev/adev_q.h"
#include "core/options.h"
#include "core/startup.h"
#include "display/video.h"
#include "screen/layout.h"
#include "state/rcvr_status.h"

namespace {

using namespace vdoc;

// The machine is shared: the fastest repetition shows the code, the others
// show the neighbours as well.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// A wandering PPS offset and oscillator offset, as a receiver gives them.
void fill_ring() {
  static bool done = false;
  if (done) return;
  done = true;
  options.screen_size = 'm';
  compute_layout();
  fill_blank_line();
  init_queues();
  set_display_mode(screen_layout.graphics_mode);
  uint32_t seed = 12345;
  double pps = 0, osc = 0;
  for (int k = 0; k < ADEV_Q_MAX_COUNT + 500; ++k) {  // wrapped, as in a long run
    seed = seed * 1664525u + 1013904223u;
    const double step = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    osc = 0.98 * osc + 0.01 * step;
    pps = 0.995 * pps + 2.0 * step;
    rcvr_status.pps_offset = static_cast<float>(pps);
    rcvr_status.osc_offset = static_cast<float>(osc);
    adev_add_sample();
  }
}

void BM_FillTable(benchmark::State& state, int kind, int type) {
  fill_ring();
  AdevTable t;
  for (auto _ : state) benchmark::DoNotOptimize(adev_fill_table(kind, type, t));
  state.counters["rows"] = t.rows;
}
BENCHMARK_CAPTURE(BM_FillTable, pps_oadev, ADEV_KIND_PPS, ADEV_TYPE_OADEV)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_FillTable, osc_adev, ADEV_KIND_OSC, ADEV_TYPE_ADEV)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);

void BM_AdevUpdateRefresh(benchmark::State& state) {
  fill_ring();
  for (auto _ : state) {
    adev_state.adev_pps_refresh = adev_state.adev_osc_refresh = ADEV_REFRESH_REPORTS - 1;  // this call refreshes both tables
    adev_update();
  }
}
BENCHMARK(BM_AdevUpdateRefresh)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

}  // namespace
