// The relay's cost: the CPU time of its thread per connected client per
// second of receiver data, for clients on loopback that read all they get.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/relay.h"

using namespace vdoc;

namespace {

// The recorded Thunderbolt sends 9946 bytes in 105 s; 9600 baud 8N1 carries
// at most 960 bytes a second.
constexpr int RECORDED_RATE = 95;
constexpr int LINE_RATE = 960;
// A USB serial adapter hands its bytes over every 16 ms or so: at the line's
// pace a read gives about this many.
constexpr size_t READ_PIECE = 16;
constexpr int SECONDS_FED = 300;

std::set<long> thread_ids() {
  std::set<long> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ids.insert(std::atol(e->d_name));
    closedir(d);
  }
  return ids;
}

// Nanoseconds the thread has run on a CPU.
uint64_t thread_cpu_ns(long tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/schedstat";
  unsigned long long ns = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
    std::fclose(f);
  }
  return ns;
}

int connect_to(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Waits until the clients together have `target` bytes; false after 5 s.
bool wait_for(std::atomic<uint64_t>& received, uint64_t target) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (uint64_t seen; (seen = received.load()) < target;) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// Each piece is handed over alone and reaches every client before the next:
// at the receiver's pace every read wakes the relay, and so it does here.
void BM_RelayCostPerClient(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  const std::string port = std::to_string(free_port());
  double relay_ns = 0;
  for (auto _ : state) {
    const std::set<long> before = thread_ids();
    std::string where, error;
    if (!relay_start(port, where, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    long relay_tid = 0;
    for (long id : thread_ids())
      if (!before.count(id)) relay_tid = id;

    std::atomic<uint64_t> received{0};
    std::vector<int> fds;
    std::vector<std::thread> readers;
    for (int i = 0; i < clients; ++i) {
      const int fd = connect_to(std::atoi(port.c_str()));
      if (fd < 0) continue;
      fds.push_back(fd);
      readers.emplace_back([fd, &received] {
        uint8_t buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) received.fetch_add(static_cast<uint64_t>(n));
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every client accepted

    uint8_t piece[READ_PIECE];
    for (size_t i = 0; i < sizeof piece; ++i) piece[i] = static_cast<uint8_t>(0x10 + i);
    const uint64_t cpu0 = thread_cpu_ns(relay_tid);
    uint64_t fed = 0;
    bool ok = true;
    for (size_t left = static_cast<size_t>(rate) * SECONDS_FED; left > 0 && ok;) {
      const size_t n = std::min(left, sizeof piece);
      relay_feed(piece, n);
      fed += n;
      left -= n;
      ok = wait_for(received, fed * fds.size());
    }
    relay_ns += static_cast<double>(thread_cpu_ns(relay_tid) - cpu0);
    relay_stop();
    for (std::thread& t : readers) t.join();
    for (int fd : fds) close(fd);
    if (!ok || static_cast<int>(fds.size()) != clients) {
      state.SkipWithError("a client missed bytes or did not connect");
      return;
    }
  }
  const double seconds = static_cast<double>(state.iterations()) * SECONDS_FED;
  state.counters["relay_us_per_s"] = relay_ns / 1e3 / seconds;
  state.counters["relay_us_per_client_s"] = relay_ns / 1e3 / seconds / clients;
}
BENCHMARK(BM_RelayCostPerClient)
    ->ArgNames({"clients", "bytes_per_s"})
    ->Args({1, RECORDED_RATE})
    ->Args({8, RECORDED_RATE})
    ->Args({64, RECORDED_RATE})
    ->Args({1, LINE_RATE})
    ->Args({64, LINE_RATE})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
