// The receive path: how fast bytes pass from the reader thread through the
// ring to the program, how fast a batch run takes bytes and packet fields
// from a ring it fills itself, the rate of a paced capture replay, and the
// cost of the arithmetic fault check.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/options.h"
#include "platform/replay_device.h"
#include "serial/com.h"
#include "serial/packets.h"
#include "serial/math_faults.h"
#include "state/options.h"
#include "tsip/reader.h"

using namespace vdoc;

namespace {

const std::string& big_capture() {
  static const std::string path = [] {
    // In the run's own temporary folder: runs at the same time never share it.
    std::string p = std::filesystem::temp_directory_path().string() + "/vdoc_bench_capture.bin";
    std::vector<unsigned char> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// 1 MiB replayed unpaced: the program thread fills the ring from the file
// when it is empty (an unpaced replay is paced by its consumer) and empties
// it run by run.
void BM_RingThroughput(benchmark::State& state) {
  const std::string& path = big_capture();
  for (auto _ : state) {
    com_attach(std::make_unique<ReplayDevice>(path, false));
    std::string error;
    com_find(error);
    com_open();
    unsigned sum = 0;
    for (size_t taken = 0; taken < (1u << 20);) {
      const uint8_t* data;
      const int n = com_q_run(&data);
      if (n == 0) {
        com_wait_for_activity();
        continue;
      }
      sum += data[0];
      com_q_take(n);
      taken += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(sum);
    com_close();
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_RingThroughput)->Unit(benchmark::kMillisecond);

// Packets of fields as a timing report has them (a double, two singles, a
// long, a word), about one field in ten with a stuffed DLE: 0.9 MB.
constexpr int FIELD_PACKET_COUNT = 1 << 15;

const std::string& field_capture() {
  static const std::string path = [] {
    std::string p = std::filesystem::temp_directory_path().string() + "/vdoc_bench_fields.bin";
    std::vector<unsigned char> bytes;
    for (int i = 0; i < FIELD_PACKET_COUNT; ++i) {
      bytes.insert(bytes.end(), {0x10, 0x8F, 0xAC});
      for (int k = 0; k < 22; ++k) {
        const auto b = static_cast<unsigned char>(k == i % 44 ? 0x10 : i + 31 * k);
        bytes.push_back(b);
        if (b == 0x10) bytes.push_back(b);
      }
      bytes.insert(bytes.end(), {0x10, 0x03});
    }
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// Opens the capture as a batch run does: the program thread fills the ring.
void open_pulled(const std::string& path) {
  options.batch = true;
  com_attach(std::make_unique<ReplayDevice>(path, false));
  std::string error;
  com_find(error);
  com_open();
}

// The framing of a batch run: every packet of the capture, whole.
void BM_PulledRingPackets(benchmark::State& state) {
  const std::string& path = field_capture();
  size_t packets = 0;
  for (auto _ : state) {
    open_pulled(path);
    unsigned sum = 0;
    for (;;) {
      const ReceivedPacket* p = com_next_packet();
      if (p) {
        sum += p->id;
        ++packets;
      } else if (serial_state.com_input_ended.load()) {
        break;
      } else {
        com_wait_for_activity();
      }
    }
    benchmark::DoNotOptimize(sum);
    com_close();
  }
  state.SetItemsProcessed(static_cast<int64_t>(packets));
}
BENCHMARK(BM_PulledRingPackets)->Unit(benchmark::kMillisecond);

// The packet path of a batch run: each packet's fields read as a decoder
// reads them, then its end checked.
void BM_PulledRingFields(benchmark::State& state) {
  const std::string& path = field_capture();
  for (auto _ : state) {
    open_pulled(path);
    double sum = 0;
    for (int i = 0; i < FIELD_PACKET_COUNT;) {
      const ReceivedPacket* p = com_next_packet();
      if (!p) {
        com_wait_for_activity();
        continue;
      }
      const PacketRead reading(*p);
      read_code();
      sum += read_double() + read_single() + read_single() + read_long() + read_word();
      check_packet_end();
      ++i;
    }
    benchmark::DoNotOptimize(sum);
    com_close();
  }
  state.SetItemsProcessed(state.iterations() * FIELD_PACKET_COUNT);
}
BENCHMARK(BM_PulledRingFields)->Unit(benchmark::kMillisecond);

// A paced replay for two seconds: bytes per second delivered (9600 baud 8N1 is 960).
void BM_ReplayPacing(benchmark::State& state) {
  for (auto _ : state) {
    ReplayDevice replay(big_capture(), true);
    std::string error;
    replay.open(error);
    const auto start = std::chrono::steady_clock::now();
    size_t total = 0;
    unsigned char buf[512];
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      const long n = replay.read(buf, sizeof buf, 200);
      if (n > 0) total += static_cast<size_t>(n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["line_bytes_per_s"] = static_cast<double>(total) / seconds;
  }
}
BENCHMARK(BM_ReplayPacing)->Iterations(1)->Unit(benchmark::kMillisecond);

// The fault check the main loop makes once a pass.
void BM_MathFaultsCount(benchmark::State& state) {
  for (auto _ : state) math_faults_count();
}
BENCHMARK(BM_MathFaultsCount);

}  // namespace
