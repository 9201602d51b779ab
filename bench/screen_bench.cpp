// Cost of text output on the screen model, and of the terminal's redraw.
#include <benchmark/benchmark.h>

#include <string>

#include "core/options.h"
#include "display/video.h"
#include "platform/terminal_console.h"
#include "screen/layout.h"
#include "state/run_switches.h"

using namespace vdoc;

namespace {

void start(bool text_mode) {
  options = Options{};
  run_switches.text_mode = text_mode ? 2 : 0;
  compute_layout();
  fill_blank_line();
  set_display_mode(text_mode ? TEXT_VIDEO_MODE : screen_layout.graphics_mode);
}

// A full 128-column row of the medium graphics screen: every cell painted.
void BM_DrawTextRow(benchmark::State& state) {
  start(false);
  const std::string row(128, 'W');
  for (auto _ : state) draw_text(10, 0, YELLOW, row.c_str());
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_DrawTextRow);

void BM_ClearPlotText(benchmark::State& state) {
  start(false);
  for (auto _ : state) clear_plot_text();
}
BENCHMARK(BM_ClearPlotText);

// The terminal after every cell of the 80 x 25 screen changed, and after one.
void BM_TerminalRedraw(benchmark::State& state) {
  start(true);
  TerminalConsole term(-1, -1);
  std::string out;
  term.render_changes(out);
  const bool all = state.range(0) != 0;
  int n = 0;
  for (auto _ : state) {
    ++n;
    if (all) {
      for (int row = 0; row < 25; ++row) draw_text(row, 0, static_cast<uint8_t>(n % 15 + 1), blank_line + 48);
    } else {
      draw_text(3, 40, GREY, n % 2 ? "a" : "b");
    }
    out.clear();
    term.render_changes(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_TerminalRedraw)->Arg(1)->Arg(0);

}  // namespace
