// Formatting the log's row of a second, by the program's formatter and by
// the C library, over a minute of rows whose values change as a receiver's do.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "display/format_text.h"

using namespace vdoc;

namespace {

constexpr const char* ROW = "%02d:%02d:%02d  %6lu\t%g\t%f\t%f\t%f\t%d \n";

template <bool OURS>
void BM_LogRow(benchmark::State& state) {
  char line[512];
  int second = 0;
  for (auto _ : state) {
    const double pps = 7.70594e-09 - second * 2.1e-12, osc = 0.022162 + second * 1.3e-4;
    const double dac = 0.889387 + second * 1e-6, temp = 42.749981 - second * 1.5e-4;
    const unsigned long tow = 520352 + second;
    const int n = OURS ? format_textf(line, sizeof line, ROW, 0, 32, second, tow, pps, osc, dac, temp, 9)
                       : std::snprintf(line, sizeof line, ROW, 0, 32, second, tow, pps, osc, dac, temp, 9);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(line);
    second = second == 59 ? 0 : second + 1;
  }
}

}  // namespace

BENCHMARK(BM_LogRow<true>)->Name("BM_LogRow/format_text");
BENCHMARK(BM_LogRow<false>)->Name("BM_LogRow/snprintf");
