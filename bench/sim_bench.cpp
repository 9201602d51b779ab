// Speed of the simulated receiver, and of vdoc on it in a batch run.
#include <benchmark/benchmark.h>

#include "core/main_loop.h"
#include "core/options.h"
#include "core/startup.h"
#include "platform/sim_device.h"
#include "screen/layout.h"
#include "serial/com.h"
#include "sim/receiver.h"
#include "tsip/reader.h"

namespace {

// Simulated seconds of the model alone, with vdoc's broadcast mask.
void BM_ModelSecond(benchmark::State& state) {
  vdoc::sim::Receiver r;
  vdoc::sim::receiver_init(r, vdoc::sim::Settings{}, 1704067200);
  const uint8_t mask[] = {0x10, 0x8E, 0xA5, 0x00, 0x55, 0x00, 0x00, 0x10, 0x03};
  vdoc::sim::receiver_receive(r, mask, sizeof mask);
  for (auto _ : state) {
    vdoc::sim::receiver_tick(r);
    benchmark::DoNotOptimize(r.out.data());
    r.out.clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModelSecond);

// An hour of /y=sim /b: the program's main loop in step with the simulator.
void BM_BatchHour(benchmark::State& state) {
  using namespace vdoc;
  options.batch = true;
  compute_layout();
  fill_blank_line();
  init_queues();
  for (auto _ : state) {
    counters.packet_count = 0;
    com_attach(std::make_unique<SimDevice>("start=1704067200", true, 3600));
    std::string error;
    com_find(error);
    com_open();
    main_loop();
    com_close();
  }
  state.SetItemsProcessed(state.iterations() * 3600);
  state.counters["packets"] = counters.packet_count;
}
// Wall-clock time: the program and the simulator hand the line back and forth.
BENCHMARK(BM_BatchHour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
