// The relay against the real vdoc and tbsim: what clients receive, what they
// send, clients that stall or come and go, and the relay's start-up errors.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/log_lines.h"
#include "support/net_peer.h"
#include "support/child_process.h"
#include "support/tsip_bytes.h"

using namespace vdoc::test;

namespace {

// tbsim on a pseudo-terminal and vdoc reading it with the relay on. tbsim
// starts silent, so the clients a test connects at once see the stream
// from its first byte, as the /w capture does.
struct RelayRun {
  std::string dir;
  int port = free_tcp_port();
  ChildProcess sim, vdoc;

  explicit RelayRun(const std::string& name) : dir(testing::TempDir() + "/" + name) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  // False when either program did not start.
  bool start(const std::string& speed, const std::string& silence, const std::string& relay = "") {
    std::string slave;
    if (!sim.start({tbsim_binary(), "--speed=" + speed, "--seed=3", "--trace", "--faults=silence@0+" + silence},
                   {.error_file = dir + "/tbsim.err", .timeout_ms = 120000}) ||
        !sim.read_line(slave, 5000))
      return false;
    if (!vdoc.start(vdoc_command({"/y=" + slave, "/r=" + (relay.empty() ? std::to_string(port) : relay),
                                  "/w=capture.bin", "/l"}),
                    {.dir = dir, .error_file = dir + "/vdoc.err", .timeout_ms = 120000}))
      return false;
    // Clients connect once the relay listens.
    for (std::string line; vdoc.read_line(line, 5000);)
      if (line.rfind("Relaying the receiver's bytes on ", 0) == 0) return true;
    return false;
  }
  // Stops vdoc, then tbsim; vdoc's standard output.
  std::string stop() {
    const RunResult r = vdoc.stop(SIGINT);
    EXPECT_EQ(r.status, 0) << r.output;
    sim.stop(SIGINT);
    return r.output;
  }
  Bytes capture() const {
    const std::string s = read_text(dir + "/capture.bin");
    return Bytes(s.begin(), s.end());
  }
  std::string file(const std::string& name) const { return read_text(dir + "/" + name); }
};

// A client that reads everything until the relay closes it.
struct Reader {
  int fd;
  Bytes got;
  std::thread t;
  explicit Reader(int port) : fd(connect_local(port)) {
    t = std::thread([this] { got = read_until_closed(fd, 30000); });
  }
  ~Reader() {
    if (!t.joinable()) return;
    shutdown(fd, SHUT_RDWR);  // a test that failed early
    finish();
  }
  Bytes finish() {
    t.join();
    close(fd);
    return got;
  }
};

// The same bytes; else where they part.
void expect_same_stream(const Bytes& got, const Bytes& want) {
  if (got == want) return;
  const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  ADD_FAILURE() << "got " << got.size() << " bytes of " << want.size() << ", first difference at "
                << (diff.first - got.begin());
}

// How many commands tbsim's trace shows with this identifier ("1E", "8E-A5").
size_t heard_count(const std::string& trace, const std::string& id) {
  size_t n = 0;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string heard, second, what;
    words >> heard >> second >> what;
    n += heard == "heard" && what == id;
  }
  return n;
}

size_t count_lines(const std::string& text, const std::string& part) {
  size_t n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
  return n;
}

// The log's data rows follow each other second by second, without a gap
// (but for the step when the receiver first learns the time).
void expect_rows_every_second(const LogLines& log, size_t at_least) {
  EXPECT_GE(log.rows.size(), at_least);
  long last = -1;
  int steps = 0;
  for (const std::string& row : log.rows) {
    const long tow = std::strtol(row.c_str() + 8, nullptr, 10);
    if (last >= 0 && tow != last + 1) {
      ++steps;
      EXPECT_LE(steps, 1) << row;
    }
    last = tow;
  }
}

// Commands no vdoc run sends by itself: factory reset, cold reset.
const Bytes foreign_commands = concat({frame(0x1E, Bytes{0x46}), frame(0x1E, Bytes{0x4B}), frame(0x25, Bytes{})});

}  // namespace

// Fifty simulated seconds each real second: the stalled client fills its
// buffer within seconds and is cut off; the others and the log go on.
TEST(Relay, AStalledClientIsCutOffWhileTheOthersAndTheLogKeepTheirPace) {
  RelayRun run("relay_stall");
  ASSERT_TRUE(run.start("50", "200")) << run.file("vdoc.err");
  Reader steady(run.port), talker(run.port);
  const int stalled = connect_local(run.port, 5000, 2048);
  ASSERT_GE(steady.fd, 0);
  ASSERT_GE(talker.fd, 0);
  ASSERT_GE(stalled, 0);
  ASSERT_EQ(write(talker.fd, foreign_commands.data(), foreign_commands.size()),
            static_cast<ssize_t>(foreign_commands.size()));

  std::this_thread::sleep_for(std::chrono::seconds(15));
  const std::string out = run.stop();
  const Bytes cut_off = read_until_closed(stalled, 5000);
  close(stalled);

  const Bytes capture = run.capture();
  ASSERT_GT(capture.size(), 50000u);
  expect_same_stream(steady.finish(), capture);
  expect_same_stream(talker.finish(), capture);
  // What the stalled client got before it was cut off is the stream's start.
  ASSERT_LT(cut_off.size(), capture.size());
  EXPECT_TRUE(std::equal(cut_off.begin(), cut_off.end(), capture.begin()));

  const std::string err = run.file("vdoc.err");
  EXPECT_EQ(count_lines(err, "relay client"), 1u) << err;
  EXPECT_NE(out.find("*** 1 relay clients disconnected for not keeping up"), std::string::npos) << out;
  EXPECT_NE(out.find("*** " + std::to_string(foreign_commands.size()) + " bytes from relay clients discarded"),
            std::string::npos)
      << out;
  // None of the talker's commands reached the receiver.
  const std::string heard = run.file("tbsim.err");
  EXPECT_GT(count_lines(heard, "heard "), 5u);
  EXPECT_EQ(heard_count(heard, "1E"), 0u) << heard;
  EXPECT_EQ(heard_count(heard, "25"), 0u) << heard;
  expect_rows_every_second(read_log(run.dir + "/RIZED.LOG"), 500);
}

// Clients connecting, talking and leaving all the time for a minute: a
// steady client still gets every byte, in order, and each visitor a piece of
// the stream as it ran while it was connected.
TEST(Relay, ClientsComingAndGoingForAMinuteLeaveTheSteadyClientsStreamWhole) {
  RelayRun run("relay_churn");
  ASSERT_TRUE(run.start("1", "3")) << run.file("vdoc.err");
  Reader steady(run.port);
  ASSERT_GE(steady.fd, 0);

  constexpr int CLIENTS = 50, KEPT = 5;  // the first KEPT keep what they got
  std::atomic<bool> done{false};
  std::atomic<int> visits{0};
  std::vector<std::vector<Bytes>> pieces(KEPT);
  std::vector<std::thread> churn;
  for (int i = 0; i < CLIENTS; ++i)
    churn.emplace_back([&, i] {
      while (!done.load()) {
        const int fd = connect_local(run.port, 1000);
        if (fd < 0) continue;
        if (i % 2) {
          [[maybe_unused]] const ssize_t w = write(fd, foreign_commands.data(), foreign_commands.size());
        }
        Bytes got = read_until_closed(fd, 200 + 20 * (i % 10));  // read for a while, then leave
        close(fd);
        if (i < KEPT && !got.empty()) pieces[i].push_back(std::move(got));
        visits.fetch_add(1);
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(60));
  done.store(true);
  for (std::thread& t : churn) t.join();
  const std::string out = run.stop();

  const Bytes capture = run.capture();
  ASSERT_GT(capture.size(), 5000u);
  expect_same_stream(steady.finish(), capture);
  size_t checked = 0;
  for (const std::vector<Bytes>& of_one : pieces)
    for (const Bytes& piece : of_one) {
      ++checked;
      EXPECT_NE(std::search(capture.begin(), capture.end(), piece.begin(), piece.end()), capture.end())
          << "a visitor's " << piece.size() << " bytes are not a run of the stream";
    }
  EXPECT_GT(checked, 50u);
  EXPECT_GT(visits.load(), 2000);
  EXPECT_EQ(count_lines(run.file("vdoc.err"), "relay client"), 0u);
  EXPECT_NE(out.find("bytes from relay clients discarded"), std::string::npos) << out;
  EXPECT_EQ(heard_count(run.file("tbsim.err"), "1E"), 0u);
  expect_rows_every_second(read_log(run.dir + "/RIZED.LOG"), 50);
}

// Programs that open only serial devices read the same stream from a
// pseudo-terminal; what they write there is dropped.
TEST(Relay, APseudoTerminalCarriesTheStreamAndDropsWhatIsWrittenToIt) {
  RelayRun run("relay_pty");
  const std::string link = run.dir + "/thunderbolt";
  ASSERT_TRUE(run.start("1", "3", "pty:" + link)) << run.file("vdoc.err");
  const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << link;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  ASSERT_EQ(write(fd, foreign_commands.data(), foreign_commands.size()), static_cast<ssize_t>(foreign_commands.size()));
  Bytes got;
  std::thread reader([&] { got = read_until_closed(fd, 30000); });
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const std::string out = run.stop();
  reader.join();
  close(fd);

  const Bytes capture = run.capture();
  ASSERT_GT(capture.size(), 500u);
  expect_same_stream(got, capture);
  EXPECT_NE(out.find("*** " + std::to_string(foreign_commands.size()) + " bytes from relay clients discarded"),
            std::string::npos)
      << out;
  EXPECT_EQ(heard_count(run.file("tbsim.err"), "1E"), 0u);
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived the run";
}

// The link is made only where nothing is, or over a link to a
// pseudo-terminal that has gone; anything else stays as it was.
TEST(Relay, ThePseudoTerminalsLinkReplacesNoOtherFile) {
  const std::string dir = testing::TempDir() + "/relay_link";
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/file", to_file = dir + "/to_file", stale = dir + "/stale";
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fputs("keep me\n", f);
  std::fclose(f);
  ASSERT_EQ(symlink(file.c_str(), to_file.c_str()), 0);
  ASSERT_EQ(symlink("/dev/pts/99999", stale.c_str()), 0);

  for (const std::string& path : {file, to_file}) {
    const RunResult r = run_vdoc({"/r=pty:" + path, "/y=sim", "/b=2"}, {.dir = dir});
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_NE(r.output.find("*** ERROR: Cannot start the relay: " + path), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("not replaced"), std::string::npos) << r.output;
  }
  EXPECT_EQ(read_text(file), "keep me\n");
  char target[256] = "";
  ASSERT_GT(readlink(to_file.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), file);

  const RunResult r = run_vdoc({"/r=pty:" + stale, "/y=sim", "/b=2"}, {.dir = dir});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Relaying the receiver's bytes on " + stale + " (/dev/pts/"), std::string::npos)
      << r.output;
  struct stat st {};
  EXPECT_NE(lstat(stale.c_str(), &st), 0) << "the link outlived the run";
}

// /r alone: the local default port, where nobody else is using it.
TEST(Relay, AloneItListensOnTheLocalDefaultPort) {
  const RunResult r = run_vdoc({"/r", "/y=sim", "/b=2"}, {.dir = testing::TempDir()});
  if (r.output.find("address already in use") != std::string::npos) GTEST_SKIP() << "127.0.0.1:4947 is taken";
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Relaying the receiver's bytes on 127.0.0.1:4947\n"), std::string::npos) << r.output;
}

TEST(Relay, StartUpErrors) {
  const std::string dir = testing::TempDir() + "/relay_errors";
  // Settings that are not an address are refused with the usage text.
  for (const char* bad : {"/r=0", "/r=65536", "/r=port", "/r=127.0.0.1:", "/r=:4947", "/r=[::1]4947", "/r=pty:"}) {
    const RunResult r = run_vdoc({bad, "/y=sim", "/b=2"}, {.dir = dir});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.output.find(std::string("Invalid command line option: ") + bad + ": "), std::string::npos)
        << bad << "\n" << r.output;
  }
  // A port in use stops start-up, and what was started before it (the
  // hook's runners) is stopped, so the program ends.
  const int port = free_tcp_port();
  const int busy = listen_local(port);
  ASSERT_GE(busy, 0);
  for (const std::string hook : {"", "/e=/bin/true"}) {
    std::vector<std::string> args = {"/r=" + std::to_string(port), "/y=sim", "/b=2"};
    if (!hook.empty()) args.push_back(hook);
    const RunResult r = run_vdoc(args, {.dir = dir, .timeout_ms = 10000});
    EXPECT_EQ(r.status, 1) << hook;
    EXPECT_NE(r.output.find("*** ERROR: Cannot start the relay: 127.0.0.1:" + std::to_string(port) +
                            ": address already in use"),
              std::string::npos)
        << r.output;
  }
  close(busy);
}
