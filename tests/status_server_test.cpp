// The status server of the real vdoc binary on its built-in simulator, with
// curl as the client: the endpoints, faults coming and going, bad requests,
// start-up errors, and clients that misbehave.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/png_file.h"
#include "support/child_process.h"
#include "support/http_client.h"
#include "support/log_lines.h"
#include "support/metrics_text.h"
#include "support/net_peer.h"
#include "support/xvfb_server.h"

using namespace vdoc::test;
using nlohmann::json;

namespace {

// A short warm-up and survey, on the host clock.
const std::string sim = "/y=sim:warmup=5:survey=5";

// Asks pred at once and then every 200 ms. The clock is read only between calls, so a slow pred
// can run past timeout_ms. A condition that holds for less than 200 ms can be missed, so waits
// should be for states that last.
bool eventually(const std::function<bool()>& pred, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// Gives null for a reply other than 200 and a discarded value for a body that does not parse,
// instead of throwing. Neither is an object, which is what callers test for.
json status_json(int port) {
  const HttpReply r = http_get(port, "/status.json");
  return r.status == 200 ? json::parse(r.body, nullptr, false) : json();
}

Metrics metrics(int port) { return parse_metrics(http_get(port, "/metrics").body); }

// vdoc with the status server on a free port, in a folder of its own.
struct Served {
  // Chosen before the constructor's body runs, because the /n option there and every later request
  // of the test use the same number.
  int port = free_tcp_port();
  std::string dir;
  ChildProcess vdoc;

  // Clears the folder so that a log left by an earlier run cannot be counted; starting the child
  // creates it again. The checks are EXPECT because the ASSERT macros return from the function,
  // which a constructor does not allow. The 90 s limit covers the whole life of the process, not
  // just its start.
  explicit Served(const std::string& name, std::vector<std::string> args) {
    dir = testing::TempDir() + "/" + name;
    std::filesystem::remove_all(dir);
    args.push_back("/n=" + std::to_string(port));
    // The folder is where /l puts the log.
    EXPECT_TRUE(vdoc.start(vdoc_command(args), {.dir = dir, .timeout_ms = 90000}));
    EXPECT_TRUE(wait_for_server(port, 10000)) << vdoc.output();
  }
  // stop waits for the process to end, so the next test does not run beside it.
  ~Served() { vdoc.stop(SIGTERM); }
};

// Pixels of the PNG that are not black; -1 when it is no PNG.
long lit_pixels(const std::string& png, const std::string& name) {
  // The picture goes through a file because load_png takes a path. The pixels it gives are palette
  // indexes, and those other than 0 are counted.
  const std::string path = testing::TempDir() + "/" + name + ".png";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  vdoc::IndexedImage image;
  std::string error;
  if (!vdoc::load_png(path, image, error)) return -1;
  return std::count_if(image.pixels.begin(), image.pixels.end(), [](uint8_t p) { return p != 0; });
}

// A connection to the server from a loopback address of its own (127.0.0.N):
// the server counts connections per address. -1 when none came.
int connect_from(int n, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000000u | static_cast<uint32_t>(n));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the server sent on fd until it closed it, or wait_ms passed.
std::string read_reply(int fd, int wait_ms) {
  std::string out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

bool antenna_open(const json& doc) {
  return doc.is_object() && doc["status"].is_object() && doc["status"]["minor_alarms"]["antenna_open"] == true;
}

}  // namespace

TEST(E2eStatusServer, AlarmsAndSilenceShowInTheJsonAndTheMetricsAndClearAfterwards) {
  Served s("vdoc_status_faults", {sim + ":faults=alarms@8+6,silence@22+9"});
  // The antenna alarm comes, shows in both, and goes.
  ASSERT_TRUE(eventually([&] { return antenna_open(status_json(s.port)); }, 15000)) << s.vdoc.output();
  EXPECT_EQ(metrics(s.port).value("vdoc_minor_alarm", {{"alarm", "antenna_open"}}), 1);
  ASSERT_TRUE(eventually([&] { return !antenna_open(status_json(s.port)); }, 12000));
  EXPECT_EQ(metrics(s.port).value("vdoc_minor_alarm", {{"alarm", "antenna_open"}}), 0);
  // The receiver falls silent: the age of the last report grows, then drops.
  // After 5 s of it, both say that no data comes; the next report clears it.
  ASSERT_TRUE(eventually([&] { return status_json(s.port).value("last_report_age_s", 0.0) > 3; }, 20000));
  EXPECT_GT(metrics(s.port).value("vdoc_last_report_age_seconds"), 3);
  EXPECT_EQ(status_json(s.port).value("no_data", true), false);
  ASSERT_TRUE(eventually([&] { return status_json(s.port).value("no_data", false); }, 6000));
  const Metrics silent = metrics(s.port);
  EXPECT_EQ(silent.value("vdoc_no_data"), 1);
  EXPECT_EQ(silent.value("vdoc_receiver_up"), 0);
  // What the line said last is not repeated as fresh: not known, not 0.
  for (const char* name : {"vdoc_pps_offset_seconds", "vdoc_locked", "vdoc_satellites_used"})
    EXPECT_TRUE(std::isnan(silent.value(name))) << name;
  EXPECT_TRUE(std::isnan(silent.value("vdoc_discipline_activity", {{"state", "phase_locked"}})));
  ASSERT_TRUE(eventually([&] { return status_json(s.port).value("last_report_age_s", 99.0) < 1.5; }, 12000));
  EXPECT_LT(metrics(s.port).value("vdoc_last_report_age_seconds"), 1.5);
  EXPECT_EQ(status_json(s.port).value("no_data", true), false);
  EXPECT_EQ(metrics(s.port).value("vdoc_no_data"), 0);
}

TEST(E2eStatusServer, TheMetricsPassPromtoolAndAgreeWithTheJson) {
  Served s("vdoc_status_metrics", {sim});
  ASSERT_TRUE(eventually([&] { return status_json(s.port)["status"].is_object(); }, 10000));
  const HttpReply r = http_get(s.port, "/metrics");
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.headers.find("content-type: text/plain; version=0.0.4"), std::string::npos);
  const RunResult check = run_program({"promtool", "check", "metrics"}, {.input = r.body});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "") << r.body;

  const json doc = status_json(s.port);
  const Metrics m = metrics(s.port);
  EXPECT_EQ(m.value("vdoc_discipline_mode", {{"state", doc["status"]["discipline_mode"]["name"]}}), 1);
  EXPECT_EQ(m.value("vdoc_receiver_info", {{"serial", doc["receiver"]["serial"]}}), 1);
  EXPECT_EQ(m.value("vdoc_temperature_celsius"), doc["status"]["temperature_celsius"].get<double>());
}

TEST(E2eStatusServer, OnlyGetAndHeadOfItsOwnPathsAreServed) {
  Served s("vdoc_status_requests", {sim});
  const std::string base = "http://127.0.0.1:" + std::to_string(s.port);
  const struct {
    std::string method, path;
    int status;
    std::string type;
  } cases[] = {
      {"GET", "/status.json", 200, "application/json"},
      {"GET", "/metrics", 200, "text/plain"},
      {"GET", "/screen.png", 200, "image/png"},
      {"HEAD", "/metrics", 200, "text/plain"},
      {"HEAD", "/nothing", 404, ""},
      {"GET", "/index.html", 404, ""},
      {"GET", "/metrics/x", 404, ""},
      {"GET", "/../../etc/passwd", 404, ""},
      {"POST", "/status.json", 405, ""},
      {"PUT", "/metrics", 405, ""},
      {"DELETE", "/", 405, ""},
  };
  for (const auto& c : cases) {
    const HttpReply r = http_request(base + c.path, c.method);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
    if (!c.type.empty()) {
      EXPECT_NE(r.headers.find("content-type: " + c.type), std::string::npos) << c.path;
    }
    if (c.status == 405) {
      EXPECT_NE(r.headers.find("allow: get, head"), std::string::npos);
    }
  }
  EXPECT_EQ(http_get(s.port, "/screen.png").body.substr(1, 3), "PNG");
  // Requests about the limit of 8 KiB and far beyond it (curl adds some 90
  // bytes of its own): each one answered, 414 for the line, 431 for the
  // headers; the server goes on serving.
  const struct {
    size_t header, path;  // bytes of a header's value, of the path
    int status;
  } sizes[] = {{7800, 0, 200},  {8050, 0, 200},   {8250, 0, 431}, {9000, 0, 431},
               {30000, 0, 431}, {100000, 0, 431}, {0, 7800, 404}, {0, 8200, 414},
               {0, 20000, 414}, {0, 40000, 414}};
  for (const auto& c : sizes) {
    const HttpReply r =
        http_request(base + "/" + std::string(c.path, 'x'), "GET",
                     c.header ? std::vector<std::string>{"-H", "X-Big: " + std::string(c.header, 'x')}
                              : std::vector<std::string>{});
    EXPECT_EQ(r.status, c.status) << c.header << " " << c.path;
  }
  EXPECT_EQ(http_get(s.port, "/metrics").status, 200);
  // The picture again, unchanged: a 304 on its tag. The screen changes each
  // second, so a slow machine may see a new picture between the two
  // requests: then it comes whole, under another tag, and the next try asks
  // with that one.
  const auto tag_of = [](const HttpReply& r) {
    const size_t at = r.headers.find("etag: ");
    return at == std::string::npos ? std::string() : r.headers.substr(at + 6, r.headers.find('\r', at) - at - 6);
  };
  std::string tag = tag_of(http_request(base + "/screen.png"));
  ASSERT_FALSE(tag.empty());
  int conditional_status = 0;
  for (int attempt = 0; attempt < 10 && conditional_status != 304; ++attempt) {
    const HttpReply again = http_request(base + "/screen.png", "GET", {"-H", "If-None-Match: " + tag});
    conditional_status = again.status;
    if (again.status == 200) {
      const std::string newer = tag_of(again);
      EXPECT_NE(newer, tag) << "a whole picture under the tag that was asked about";
      tag = newer;
    }
  }
  EXPECT_EQ(conditional_status, 304);
  EXPECT_EQ(http_request(base + "/screen.png", "GET", {"-H", "If-None-Match: \"0\""}).status, 200);
}

TEST(E2eStatusServer, TheScreenPictureInTextModeShowsTheTextPage) {
  Served s("vdoc_status_text", {sim, "/t"});
  const HttpReply r = http_get(s.port, "/screen.png");
  ASSERT_EQ(r.status, 200);
  // The height ends at byte 23: 8 bytes of signature, 8 of chunk length and type, then 4 each for
  // width and height. The size is asserted first because be32 reads without a check of its own.
  ASSERT_GT(r.body.size(), 24u);
  // Width and height from the PNG header: 80 x 25 cells of 8 x 16 pixels.
  const auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(r.body[at]) << 24) | (static_cast<uint8_t>(r.body[at + 1]) << 16) |
           (static_cast<uint8_t>(r.body[at + 2]) << 8) | static_cast<uint8_t>(r.body[at + 3]);
  };
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 400);
}

TEST(E2eStatusServer, AnAddressThatCannotBeUsedStopsStartUp) {
  // A port someone else listens on.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int taken = free_tcp_port();
  a.sin_port = htons(static_cast<uint16_t>(taken));
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  const std::string in_use = "127.0.0.1:" + std::to_string(taken);
  // A bare port stands for the loopback address, so the first two rows expect the same text. The
  // third uses an address from a block reserved for documentation, which no interface should have.
  // The others are a host name instead of a numeric address, a port above 65535 and an empty port.
  const struct {
    std::string option, named;
  } cases[] = {
      {"/n=" + std::to_string(taken), in_use},
      {"/n=" + in_use, in_use},
      {"/n=192.0.2.1:" + std::to_string(taken), "192.0.2.1:" + std::to_string(taken)},
      {"/n=localhost:9947", "localhost"},
      {"/n=70000", "70000"},
      {"/n=127.0.0.1:", "port"},
  };
  for (const auto& c : cases) {
    // The batch run of 5 simulated seconds ends by itself, so if vdoc accepted the option the test
    // would see status 0 instead of hanging.
    const RunResult r = run_vdoc({sim, "/b=5", c.option});
    EXPECT_EQ(r.status, 1) << c.option << "\n" << r.output;
    EXPECT_NE(r.output.find("*** ERROR:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
  }
  close(fd);
}

TEST(E2eStatusServer, WithoutItsLibraryTheServerStopsStartUpWithTheLoadersReason) {
  // What the loader finds first under the library's soname: an empty file,
  // then a library without its functions.
  const std::string dir = testing::TempDir() + "/no_http";
  // The loader searches LD_LIBRARY_PATH before the system's folders, so a file here under the
  // soname hides the installed library from the child.
  std::filesystem::create_directories(dir);
  const std::string stand_in = dir + "/" + VDOC_MICROHTTPD_SONAME;
  const struct {
    const char* copy;  // nullptr: an empty file
    std::string reason;
  } cases[] = {
      {nullptr, stand_in + ": file too short"},
      {VDOC_NOT_MICROHTTPD, stand_in + ": undefined symbol: MHD_start_daemon"},
  };
  for (const auto& c : cases) {
    // copy_file fails when its target exists, so the file of the case before has to go first.
    std::filesystem::remove(stand_in);
    if (c.copy)
      std::filesystem::copy_file(c.copy, stand_in);
    else
      std::fclose(std::fopen(stand_in.c_str(), "w"));
    const int port = free_tcp_port();
    const RunResult r =
        run_vdoc({sim, "/b=5", "/n=" + std::to_string(port)}, {.env = {"LD_LIBRARY_PATH=" + dir}});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("*** ERROR: Cannot start the status server: " + c.reason + "\n"), std::string::npos)
        << r.output;
    EXPECT_FALSE(port_listening(port));
  }
}

TEST(E2eStatusServer, ListeningOnEveryInterfaceSaysSo) {
  // An IPv6 address needs its brackets, which set its own colons apart from the one before the
  // port. Status 0 shows that the message is a notice and does not stop the run.
  for (const std::string host : {"0.0.0.0", "[::]"}) {
    const int port = free_tcp_port();
    const RunResult r = run_vdoc({sim, "/b=5", "/n=" + host + ":" + std::to_string(port)});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(host + ":" + std::to_string(port) + ": the receiver's status is visible from the network"),
              std::string::npos)
        << r.output;
  }
}

TEST(E2eStatusServer, EveryConsoleAndABatchRunServe) {
  XvfbServer x;
  std::string error;
  ASSERT_TRUE(x.start(error)) << error;
  // Names without "=" take the variable out of the child's environment. With none of them set
  // there is no display to open a window on; the window case changes nothing and keeps the test's
  // own environment.
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const struct {
    std::string console, host;
    std::vector<std::string> args, env;
  } cases[] = {
      {"window", "127.0.0.1", {sim}, {}},
      {"off-screen, on IPv6", "[::1]", {sim}, no_display},
      // Unpaced: far more simulated seconds than the test lasts.
      {"batch", "127.0.0.1", {sim, "/b=100000000"}, no_display},
  };
  for (const auto& c : cases) {
    const int port = free_tcp_port();
    std::vector<std::string> args = c.args;
    args.push_back("/n=" + c.host + ":" + std::to_string(port));
    ChildProcess vdoc;
    ASSERT_TRUE(vdoc.start(vdoc_command(args), {.env = c.env, .timeout_ms = 60000}));
    const std::string base = "http://" + c.host + ":" + std::to_string(port);
    // True once the first status report has reached the JSON, so the picture asked for next has
    // data to show.
    const auto locked_json = [&] {
      const HttpReply r = http_request(base + "/status.json");
      const json doc = json::parse(r.body, nullptr, false);
      return r.status == 200 && doc.is_object() && doc["status"].is_object();
    };
    EXPECT_TRUE(eventually(locked_json, 20000)) << c.console << "\n" << vdoc.output();
    if (c.console == "window") {
      EXPECT_FALSE(xwin("find vdoc 5000").empty()) << vdoc.output();
    }
    const HttpReply png = http_request(base + "/screen.png");
    EXPECT_EQ(png.status, 200) << c.console;
    // The panels, not a blank surface (off-screen it is painted when asked for).
    EXPECT_GT(lit_pixels(png.body, "vdoc_status_console"), 10000) << c.console;
    // SIGTERM must lead to an orderly end with status 0 on each console. The batch run would
    // otherwise go on far beyond the test.
    EXPECT_EQ(vdoc.stop(SIGTERM).status, 0) << c.console << "\n" << vdoc.output();
  }
}

TEST(E2eStatusServer, AHundredStalledClientsOneThatNeverReadsAndMalformedOnesLeaveTheLogAndOthersServed) {
  Served s("vdoc_status_load", {sim, "/l"});
  ASSERT_TRUE(eventually([&] { return !read_log(s.dir + "/RIZED.LOG").rows.empty(); }, 15000));
  std::vector<int> clients;
  // From addresses of their own, 25 to each (the server limits connections
  // per address): a hundred connections that send half a request and then a byte of a
  // header now and then, never ending it; one that asks for the picture
  // again and again and never reads; and a few malformed requests.
  const std::string malformed[] = {std::string("\0\x01\xff\r\n\r\n", 7), "GARBAGE\r\n\r\n",
                                   "GET / HTTP/9.9\r\n\r\n", "GET /metrics HTTP/1.1\r\nNo colon\r\n\r\n",
                                   "GET /metrics HTTP/1.1\r\nContent-Length: -5\r\n\r\n"};
  for (int i = 0; i < 101 + 5; ++i) {
    const int fd = connect_from(2 + i / 25, s.port);
    ASSERT_GE(fd, 0);
    const int small = 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string request = i < 100 ? "GET /metrics HTTP/1.1\r\nX-Slow: " : i > 100 ? malformed[i - 101] : "";
    for (int k = 0; i == 100 && k < 50; ++k) request += "GET /screen.png HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_GT(send(fd, request.data(), request.size(), MSG_NOSIGNAL), 0);
    clients.push_back(fd);
  }
  const size_t before = read_log(s.dir + "/RIZED.LOG").rows.size();
  for (int second = 0; second < 6; ++second) {
    for (int i = 0; i < 100; ++i) send(clients[i], "x", 1, MSG_NOSIGNAL);
    // Someone else still gets an answer meanwhile.
    if (second == 3) {
      EXPECT_EQ(http_get(s.port, "/metrics").status, 200);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const size_t after = read_log(s.dir + "/RIZED.LOG").rows.size();
  EXPECT_GE(after - before, 5u);
  EXPECT_LE(after - before, 8u);
  for (int fd : clients) close(fd);
  EXPECT_TRUE(wait_for_server(s.port, 15000));
}

// 300 clients that send a header line every 3 s and never end their
// request, and one that sends its body as slowly: those beyond the limit of
// one address are refused, the others answered 408 once their time is up;
// meanwhile every request of a client from another address is answered, on
// one connection kept open.
TEST(E2eStatusServer, ThreeHundredSlowClientsLeaveANormalClientServed) {
  Served s("vdoc_status_slow", {sim});
  std::vector<int> slow;
  // 30 from each of eight addresses (under the limit of one address), 60
  // from a ninth (beyond it).
  for (int i = 0; i < 300; ++i) {
    const int fd = connect_from(i < 240 ? 2 + i / 30 : 10, s.port);
    ASSERT_GE(fd, 0) << i;
    const std::string start = "GET /metrics HTTP/1.1\r\nHost: a\r\n";
    send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  // And one whose headers are whole but whose body comes a byte at a time.
  const int body = connect_from(11, s.port);
  ASSERT_GE(body, 0);
  const std::string with_body = "GET /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n";
  send(body, with_body.data(), with_body.size(), MSG_NOSIGNAL);
  const auto began = std::chrono::steady_clock::now();
  int served = 0, asked = 0;
  for (int round = 0; round < 6; ++round) {  // 18 s: past the deadline
    for (int fd : slow) send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
    send(body, "x", 1, MSG_NOSIGNAL);
    // Three requests from 127.0.0.1 on one connection, kept open between
    // them: curl prints each one's status and the connections it opened.
    const std::string base = "http://127.0.0.1:" + std::to_string(s.port);
    const RunResult r = run_program({"curl", "-s", "--max-time", "5", "-o", "/dev/null", "-o", "/dev/null", "-o",
                                     "/dev/null", "-w", "%{http_code} %{num_connects}\n", base + "/metrics",
                                     base + "/status.json", base + "/history.json"});
    asked += 3;
    served += r.output == "200 1\n200 0\n200 0\n" ? 3 : 0;
    EXPECT_EQ(r.output, "200 1\n200 0\n200 0\n") << round;
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
  EXPECT_EQ(served, asked);
  // Every slow client was answered and closed: refused (nothing) beyond the
  // limit, 408 otherwise.
  int timed_out = 0, refused = 0, open = 0;
  for (int fd : slow) {
    const std::string reply = read_reply(fd, 2000);
    pollfd p{fd, POLLIN, 0};
    const bool closed = poll(&p, 1, 0) == 1 && recv(fd, nullptr, 0, MSG_DONTWAIT) <= 0;
    if (reply.rfind("HTTP/1.1 408", 0) == 0)
      ++timed_out;
    else if (reply.empty() && closed)
      ++refused;
    else
      ++open;
    close(fd);
  }
  EXPECT_EQ(read_reply(body, 2000).rfind("HTTP/1.1 408", 0), 0u);
  close(body);
  EXPECT_EQ(timed_out, 240 + 32);
  EXPECT_EQ(refused, 60 - 32);
  EXPECT_EQ(open, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(40));
}
