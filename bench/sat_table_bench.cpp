// The satellite panel is redrawn after every signal-level, raw-measurement,
// tracking and selection report: a full panel of rows into the screen model.
#include <benchmark/benchmark.h>

#include "core/options.h"
#include "display/video.h"
#include "reports/satellites.h"
#include "screen/layout.h"

using namespace vdoc;

namespace {

void fill_panel(bool twelve_channels) {
  compute_layout();
  fill_blank_line();
  set_display_mode(screen_layout.graphics_mode);
  if (twelve_channels) select_12ch_layout();
  for (int prn = 1; prn <= 14; ++prn) {
    SatInfo& s = satellites.sat_info[prn];
    s.listed = SAT_LISTED;
    s.azimuth = 12.5f * prn;
    s.elevation = 5.0f * prn;
    s.doppler = -1234.5f + 100 * prn;
    s.code_phase = 8000.25f;
    s.signal = 40.5f;
    s.sat_bias = 1.5e-8f;
    s.ura = 2.8f;
    s.fix_prn = static_cast<int16_t>(prn % 3 ? prn : -prn);
  }
}

void BM_DrawSatTable(benchmark::State& state) {
  fill_panel(state.range(0) != 0);
  for (auto _ : state) {
    count_used_sats();
    show_sat_table();
    benchmark::DoNotOptimize(satellites.used_sat_count);
  }
}

}  // namespace

BENCHMARK(BM_DrawSatTable)->Arg(0)->Arg(1)->ArgName("12ch");
