// Cost of the status server's work: building the snapshot on the program
// thread, and on the server's threads the metrics, the JSON and the screen
// picture, from the state of a simulated unit after an hour.
#include <benchmark/benchmark.h>

#include <string>

#include "core/main_loop.h"
#include "core/options.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/status_builder.h"
#include "display/picture.h"
#include "display/video.h"
#include "core/status_builder_history.h"
#include "net/status_events.h"
#include "net/status_history_json.h"
#include "net/status_json.h"
#include "net/status_metrics.h"
#include "platform/png_file.h"
#include "screen/layout.h"
#include "serial/com.h"
#include "state/status_history.h"
#include "state/status_snapshot.h"

using namespace vdoc;

namespace {

// An hour of the built-in simulator, unpaced, with snapshots wanted; once,
// from a fresh program state whatever the benchmarks before left behind.
void run_hour() {
  static bool done = false;
  if (done) return;
  done = true;
  reset_program_state();
  options = Options{};
  options.device_path = "sim:start=1704067200:warmup=60:survey=60";
  options.batch = true;
  options.batch_seconds = 3600;
  compute_layout();
  fill_blank_line();
  init_queues();
  set_display_mode(screen_layout.graphics_mode);
  std::string error;
  com_find(error);
  com_open();
  start_status_snapshots();
  main_loop();
  com_close();
}

// What one packet costs the program thread when it changes nothing but
// the counts (the common case), and a build that publishes.
void BM_SnapshotAfterPacket(benchmark::State& state) {
  run_hour();
  for (auto _ : state) status_after_packet();
}
BENCHMARK(BM_SnapshotAfterPacket);

void BM_SnapshotPublish(benchmark::State& state) {
  run_hour();
  uint32_t n = 0;
  for (auto _ : state) {
    counters.packet_count = ++n;  // a change, so that it publishes
    status_when_idle();
  }
}
BENCHMARK(BM_SnapshotPublish);

void BM_MetricsText(benchmark::State& state) {
  run_hour();
  const auto s = latest_status();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = status_metrics_text(s.get(), status_labels(), {status_last_packet_ns(), status_start_ns(), status_start_unix(), monotonic_ns()});
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MetricsText)->Unit(benchmark::kMicrosecond);

void BM_StatusJson(benchmark::State& state) {
  run_hour();
  const auto s = latest_status();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = status_json_text(s.get(), status_last_packet_ns(), monotonic_ns());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StatusJson)->Unit(benchmark::kMicrosecond);

// A full day of history: its copy for the readers (each new point, on the
// program thread) and /history.json made from a new copy (once per point
// however many ask).
void fill_history() {
  run_hour();
  for (int i = 0; status_history.count < HISTORY_POINTS; ++i)
    add_history_report(3.8f + i % 7, 0.0158f, 0.2786f, 23.76f, 8, 1798534383 + i);
}

void BM_HistoryPoint(benchmark::State& state) {
  fill_history();
  for (auto _ : state)
    for (int i = 0; i < HISTORY_POINT_REPORTS; ++i) add_history_report(3.8f, 0.0158f, 0.2786f, 23.76f, 8, 1798534383);
}
BENCHMARK(BM_HistoryPoint)->Unit(benchmark::kMicrosecond);

void BM_HistoryJson(benchmark::State& state) {
  fill_history();
  const auto h = latest_history();
  size_t bytes = 0;
  for (auto _ : state) {
    publish_history(std::make_shared<HistorySnapshot>(*h));  // a new copy: the cache is not used
    bytes = history_json_text()->size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HistoryJson)->Unit(benchmark::kMillisecond);

// One event of the stream: the document and what changed since the last.
void BM_EventPatch(benchmark::State& state) {
  run_hour();
  const auto s = latest_status();
  const json before = status_json_document(s.get(), status_last_packet_ns(), monotonic_ns());
  size_t bytes = 0;
  for (auto _ : state) {
    const json now = status_json_document(s.get(), status_last_packet_ns(), monotonic_ns());
    bytes = changed_fields(before, now).dump().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EventPatch)->Unit(benchmark::kMicrosecond);

// The program thread's copy of the 1024 x 768 screen, and the server's PNG.
void BM_ScreenPictureRender(benchmark::State& state) {
  run_hour();
  ScreenPicture p;
  for (auto _ : state) {
    render_screen_picture(p);
    benchmark::DoNotOptimize(p.pixels.data());
  }
}
BENCHMARK(BM_ScreenPictureRender)->Unit(benchmark::kMicrosecond);

void BM_ScreenPng(benchmark::State& state) {
  run_hour();
  ScreenPicture p;
  render_screen_picture(p);
  std::string png;
  for (auto _ : state) {
    encode_png(p.width, p.height, p.pixels.data(), png);
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_ScreenPng)->Unit(benchmark::kMillisecond);

}  // namespace
