// The once-a-second work of the two timing reports, with the log off, with
// the log flushed per second (batch runs), and with each second stored on
// the disk (live runs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/main_loop.h"
#include "core/options.h"
#include "core/startup.h"
#include "display/video.h"
#include "log/log.h"
#include "screen/layout.h"
#include "serial/com.h"
#include "serial/packets.h"
#include "tsip/reader.h"

using namespace vdoc;

namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes& b, const void* v, int n) {
  uint8_t raw[8];
  std::memcpy(raw, v, n);
  for (int i = n - 1; i >= 0; --i) b.push_back(raw[i]);  // big-endian on the line
}

void add_packet(Bytes& out, const Bytes& payload) {
  out.push_back(0x10);
  out.push_back(0x8F);
  for (uint8_t c : payload) {
    out.push_back(c);
    if (c == 0x10) out.push_back(0x10);
  }
  out.push_back(0x10);
  out.push_back(0x03);
}

// n seconds of a locked receiver, starting at 12:00:00.
Bytes seconds_of_reports(int n) {
  Bytes out{0x10, 0x03};
  for (int i = 0; i < n; ++i) {
    Bytes ab{0xAB};
    const uint32_t tow = 302400 + i;
    const uint16_t week = 1849, year = 2015;
    const int16_t utc = 16;
    put(ab, &tow, 4);
    put(ab, &week, 2);
    put(ab, &utc, 2);
    ab.insert(ab.end(), {0, static_cast<uint8_t>(i % 60), static_cast<uint8_t>(i / 60 % 60), 12, 20, 6});
    put(ab, &year, 2);
    add_packet(out, ab);

    Bytes ac{0xAC, 7, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0};
    const float pps = 7.5f + 0.001f * i, osc = 0.02f, zero = 0, dac = 0.889f, temp = 42.75f;
    for (const float* f : {&pps, &osc, &zero, &dac, &temp}) put(ac, f, 4);
    const double lat = -0.659, lon = 2.533, alt = 157.5;
    for (const double* d : {&lat, &lon, &alt}) put(ac, d, 8);
    ac.insert(ac.end(), 8, 0);
    add_packet(out, ac);
  }
  return out;
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  compute_layout();
  fill_blank_line();
  init_queues();
  set_display_mode(screen_layout.graphics_mode);
}

// Runs the benchmark in a fresh temporary folder, the log's current directory.
class InTempFolder {
 public:
  InTempFolder() : dir_(std::filesystem::temp_directory_path().string() + "/vdoc_bench_" + std::to_string(getpid())) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~InTempFolder() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir_);
  }

 private:
  std::string dir_;
};

// Seconds of reports that fit the receive ring; they are put there directly
// and decoded as the main loop would, without the reader thread.
constexpr int SECONDS_PER_FILL = 40;

void decode_ring() {
  while (const ReceivedPacket* p = com_next_packet()) dispatch_packet(*p);
}

void timing_reports(benchmark::State& state, bool logging, bool batch) {
  prepare();
  InTempFolder folder;
  options.batch = batch;
  const Bytes input = seconds_of_reports(SECONDS_PER_FILL);
  if (input.size() >= COM_Q_SIZE) state.SkipWithError("reports do not fit the ring");
  if (logging) log_open();
  for (auto _ : state) {
    serial_state.com_q_out.store(0);
    std::memcpy(serial_state.com_q, input.data() + 2, input.size() - 2);  // without the leading packet end
    serial_state.com_q_in.store(static_cast<int16_t>(input.size() - 2));
    decode_ring();
  }
  log_close();
  options.batch = false;
  state.SetItemsProcessed(state.iterations() * SECONDS_PER_FILL);
  state.SetLabel("items = seconds of reports");
}

}  // namespace

BENCHMARK_CAPTURE(timing_reports, log_off, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(timing_reports, log_flushed_per_second, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(timing_reports, log_stored_on_disk_per_second, true, false)->Unit(benchmark::kMicrosecond);
