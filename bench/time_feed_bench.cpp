// The time feed's work per primary timing report: the sample from the
// report, and its datagram to chronyd's socket (here a socket of the
// benchmark's own, emptied as chronyd would).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "net/chrony_sock.h"
#include "net/time_sample.h"

namespace {

void BM_TimeFeedSampleAndDatagram(benchmark::State& state) {
  char dir[] = "/tmp/vdoc-feed-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/feed.sock";
  const int chronyd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  bind(chronyd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  vdoc::ChronySock sock;
  std::string error;
  vdoc::chrony_sock_open(sock, path, error);
  vdoc::RcvrStatus r;
  r.utc_offset = 18;
  r.timing_flags = 0x01;
  r.hours = 12;
  r.day = 2;
  r.month = 1;
  r.year = 2027;
  char buf[64];
  int64_t receive_ns = 1798891200LL * 1000000000 + 123456789;
  for (auto _ : state) {
    vdoc::TimeSample s;
    vdoc::time_sample_of_report(r, receive_ns++, 0, s);
    vdoc::chrony_sock_send(sock, s, error);
    benchmark::DoNotOptimize(recv(chronyd, buf, sizeof buf, 0));
  }
  vdoc::chrony_sock_close(sock);
  close(chronyd);
  unlink(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_TimeFeedSampleAndDatagram);

}  // namespace
