// Relay clients that misbehave, against the real vdoc on its simulator at
// the receiver's pace: one that never reads is cut off within seconds (not
// when the kernel's buffers are full, minutes later), one that writes flat
// out is no longer read once past a small budget, and clients past the most
// served are refused, counted and said once. The status server shows it all.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/http_client.h"
#include "support/net_peer.h"

using namespace vdoc::test;

namespace {

// vdoc relaying its simulator on relay_port, its status on status_port.
struct RelayWithStatus {
  std::string dir;
  int relay_port = free_tcp_port(), status_port = free_tcp_port();
  ChildProcess vdoc;

  explicit RelayWithStatus(const std::string& name) : dir(empty_test_folder(name)) {}
  bool start() {
    return vdoc.start(vdoc_command({"/y=sim:seed=4", "/r=" + std::to_string(relay_port),
                                    "/n=" + std::to_string(status_port)}),
                      {.dir = dir, .error_file = dir + "/vdoc.err", .timeout_ms = 110000}) &&
           vdoc.wait_for_output("Relaying the receiver's bytes on", 20000) && wait_for_server(status_port, 20000);
  }
  std::string errors() const { return read_text(dir + "/vdoc.err"); }
  // The number after "name": in /status.json's relay object.
  long relay_count(const std::string& name) const {
    const std::string body = http_get(status_port, "/status.json").body;
    const size_t at = body.find("\"" + name + "\":", body.find("\"relay\":"));
    return at == std::string::npos ? -1 : std::strtol(body.c_str() + at + name.size() + 3, nullptr, 10);
  }
};

// Waits up to timeout_ms until check() holds.
template <typename Check>
bool eventually(int timeout_ms, Check check) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!check()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// True while the peer has not closed the connection (reading what waits).
bool still_open(int fd) {
  uint8_t buf[4096];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

TEST(RelayClients, OneThatNeverReadsIsCutOffAndOneThatFloodsIsNotRead) {
  RelayWithStatus run("relay_clients_misbehave");
  ASSERT_TRUE(run.start()) << run.errors();
  // Never reads; a small receive buffer (gpsd's, or a socket's under
  // memory pressure) makes what it leaves unread show at once.
  const int stalled = connect_local(run.relay_port, 5000, 4096);
  const int reader = connect_local(run.relay_port);
  const int flooder = connect_local(run.relay_port);
  ASSERT_GE(stalled, 0);
  ASSERT_GE(reader, 0);
  ASSERT_GE(flooder, 0);
  fcntl(flooder, F_SETFL, O_NONBLOCK);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> flooded{0};
  // Writes as fast as the relay takes it, and reads what it is sent.
  std::thread flood([&] {
    std::vector<uint8_t> junk(4096, 0x10);
    while (!stop.load()) {
      const ssize_t n = send(flooder, junk.data(), junk.size(), MSG_NOSIGNAL);
      if (n > 0) flooded += static_cast<uint64_t>(n);
      still_open(flooder);
      pollfd p{flooder, POLLIN | POLLOUT, 0};
      poll(&p, 1, 100);
    }
  });

  // The receiver's bytes are some hundreds a second: the kernel's buffers
  // alone would hold minutes of them.
  const bool cut = eventually(40000, [&] { return run.errors().find("more than 5 s behind") != std::string::npos; });
  const bool reader_open = still_open(reader), flooder_open = still_open(flooder);
  // The status is published with the receiver's next reports.
  EXPECT_TRUE(eventually(10000, [&] { return run.relay_count("cut_off") == 1; }));
  const long discarded = run.relay_count("discarded_bytes"), clients = run.relay_count("clients");
  const std::string metrics = http_get(run.status_port, "/metrics").body;
  stop.store(true);
  flood.join();
  run.vdoc.stop(SIGTERM);
  close(stalled);
  close(reader);
  close(flooder);

  ASSERT_TRUE(cut) << run.errors();
  EXPECT_TRUE(reader_open) << run.errors();
  EXPECT_TRUE(flooder_open) << "a client that sends is not cut off for it:\n" << run.errors();
  EXPECT_EQ(clients, 2);
  EXPECT_NE(metrics.find("vdoc_relay_clients_dropped_total 1"), std::string::npos) << metrics;
  // The flooder wrote far more than vdoc read of it: TCP held it back.
  EXPECT_GT(flooded.load(), 100000u);
  EXPECT_GT(discarded, 0);
  EXPECT_LE(discarded, 4096);
}

TEST(RelayClients, ClientsPastTheMostServedAreRefusedCountedAndSaidOnce) {
  RelayWithStatus run("relay_clients_refused");
  ASSERT_TRUE(run.start()) << run.errors();
  constexpr int MOST = 128;
  std::vector<int> served;
  for (int i = 0; i < MOST; ++i) {
    served.push_back(connect_local(run.relay_port));
    ASSERT_GE(served.back(), 0) << i;
  }
  ASSERT_TRUE(eventually(20000, [&] { return run.relay_count("clients") == MOST; }));
  for (int i = 0; i < 3; ++i) {
    const int extra = connect_local(run.relay_port);
    ASSERT_GE(extra, 0);
    // Closed at once, without a byte of the stream.
    EXPECT_TRUE(read_until_closed(extra, 10000).empty());
    close(extra);
  }
  EXPECT_TRUE(eventually(20000, [&] { return run.relay_count("refused") == 3; }));
  const std::string metrics = http_get(run.status_port, "/metrics").body;
  const RunResult v = run.vdoc.stop(SIGTERM);
  for (int fd : served) close(fd);

  EXPECT_NE(metrics.find("vdoc_relay_refused_total 3"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("vdoc_relay_clients 128"), std::string::npos) << metrics;
  const std::string err = run.errors();
  const size_t said = err.find("a client refused");
  EXPECT_NE(said, std::string::npos) << err;
  EXPECT_EQ(err.find("a client refused", said + 1), std::string::npos) << "said once:\n" << err;
  EXPECT_NE(v.output.find("*** 3 relay clients refused"), std::string::npos) << v.output;
}
