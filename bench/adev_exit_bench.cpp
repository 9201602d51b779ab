// The four stability tables computed at exit, over rings holding 1000 to
// 22000 samples: how the cost grows with the number of samples.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "adev/adev_q.h"
#include "core/startup.h"
#include "screen/layout.h"
#include "state/options.h"
#include "state/rcvr_status.h"

namespace {

using namespace vdoc;

// The seed restarts at each call, so a smaller ring holds the same leading samples as a larger
// one.
void fill_ring(int samples) {
  static bool allocated = false;
  if (!allocated) {
    compute_layout();
    init_queues();
    allocated = true;
  }
  // Without this reset, samples would pile up across calls, since the library may run the
  // benchmark function several times per size.
  adev_state.adev_q_in = adev_state.adev_q_out = adev_state.adev_q_count = 0;
  uint32_t seed = 777;
  for (int k = 0; k < samples; ++k) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 gives a step from
    // -0.5 to just under 0.5, so the PPS offset stays within 2.5 of zero.
    const float step = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    rcvr_status.pps_offset = 5.0f * step;
    rcvr_status.osc_offset = 0.003f * step;
    adev_add_sample();
  }
}

void BM_ExitTables(benchmark::State& state) {
  fill_ring(static_cast<int>(state.range(0)));
  AdevTable pps, osc;
  for (auto _ : state) {
    adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_ADEV, pps);
    adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_OADEV, osc);
    adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_ADEV, osc);
    adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, pps);
    benchmark::DoNotOptimize(pps.rows + osc.rows);
  }
  state.counters["samples"] = static_cast<double>(state.range(0));
}
// From 2750 up each size doubles the last, so linear cost would show as doubled time.
BENCHMARK(BM_ExitTables)->Arg(1000)->Arg(2750)->Arg(5500)->Arg(11000)->Arg(22000)->Unit(benchmark::kMicrosecond);

}  // namespace
