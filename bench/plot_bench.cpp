// The cost of drawing the graph: a full redraw of a full screen of history
// on each layout, the live plotting of one sample (with its share of the
// shift redraws), and the debug fill of the whole ring.
#include <benchmark/benchmark.h>

#include "core/options.h"
#include "core/startup.h"
#include "display/video.h"
#include "reports/satellites.h"
#include "screen/graph.h"
#include "screen/layout.h"
#include "screen/plot_q.h"
#include "state/rcvr_status.h"

using namespace vdoc;

namespace {

const char sizes[] = {'s', 'm', 'l'};

// Start-up for one layout: geometry, a surface of its size, empty queues.
void start(char size) {
  options.screen_size = size;
  screen.pixels.clear();  // one process measures every layout
  compute_layout();
  fill_blank_line();
  init_queues();
  set_display_mode(screen_layout.graphics_mode);
  plot.plot_q_samples = plot.plot_start = plot.plot_column = 0;
  plot.plot_scrolled = false;
  plot.plot_scroll_pos = 0;
  graph.show_osc_graph = true;  // all five traces
}

// A quiet receiver wanders a few pixels per column; the worst case jumps
// from one edge to the other in every column, so every trace draws a line
// the height of the plot area.
void sample(int i, bool worst) {
  RcvrStatus& r = rcvr_status;
  const float sign = (i & 1) ? 1.0f : -1.0f;
  if (worst) {
    r.pps_offset = sign * 1000.0f;
    r.osc_offset = sign * 10.0f;
    r.dac_voltage = 1.0f + sign * 0.01f;
    r.temperature = 30.0f + sign * 5.0f;
    satellites.used_sat_count = (i & 1) ? 12 : 0;
  } else {
    r.pps_offset = static_cast<float>((i % 40) - 20) * 0.05f;
    r.osc_offset = static_cast<float>((i % 30) - 15) * 0.001f;
    r.dac_voltage = 1.0f + static_cast<float>(i % 100) * 1e-6f;
    r.temperature = 30.0f + static_cast<float>((i / 60) % 10) * 0.01f;
    satellites.used_sat_count = static_cast<int16_t>(8 + (i / 300) % 3);
  }
  r.last_dac_voltage = r.dac_voltage;
  r.last_temperature = r.temperature;
  add_plot_sample();
}

void fill_ring(bool worst) {
  for (int i = 0; i < PLOT_Q_SIZE + 100; ++i) sample(i, worst);
}

// A full redraw with a whole screen of entries in view (held at the
// oldest), the most a redraw ever draws.
void BM_RedrawPlot(benchmark::State& state) {
  start(sizes[state.range(0)]);
  fill_ring(state.range(1) != 0);
  plot_scroll_to(0);
  for (auto _ : state) {
    redraw_plot();
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  state.SetLabel(std::to_string(screen_layout.screen_width) + (state.range(1) ? " worst case" : " quiet"));
}
BENCHMARK(BM_RedrawPlot)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// One sample in the live view, every sample completing an entry: one column,
// and every 120th a shift with its full redraw.
void BM_AddPlotSampleLive(benchmark::State& state) {
  start(sizes[state.range(0)]);
  fill_ring(false);
  plot_live();
  int i = 0;
  for (auto _ : state) sample(i++, false);
  state.SetLabel(std::to_string(screen_layout.screen_width));
}
BENCHMARK(BM_AddPlotSampleLive)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The debug fill of the first report: plot_width + 10790 samples at once.
void BM_DebugFill(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    start(sizes[state.range(0)]);
    state.ResumeTiming();
    for (int i = 0; i < screen_layout.plot_width + 10790; ++i) sample(i, false);
  }
  state.SetLabel(std::to_string(screen_layout.screen_width));
}
BENCHMARK(BM_DebugFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
