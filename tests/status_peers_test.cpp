// The status server with the programs people watch it with: a real
// Prometheus server scraping it with the alert rules loaded, promtool on the
// rules, and the page in headless Chromium.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/headless_browser.h"
#include "support/http_client.h"
#include "support/net_peer.h"

using namespace vdoc::test;
using nlohmann::json;

namespace {

const std::string rules_dir = std::string(VDOC_SOURCE_DIR) + "/contrib/prometheus";

std::string fresh_dir(const std::string& name) {
  const std::string dir = testing::TempDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

bool eventually(const std::function<bool()>& pred, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// vdoc on its simulator with the status server on a free port.
struct Served {
  int port = free_tcp_port();
  ChildProcess vdoc;
  Served() {
    EXPECT_TRUE(vdoc.start(vdoc_command({"/y=sim:warmup=5:survey=5", "/n=" + std::to_string(port)}),
                           {.dir = testing::TempDir(), .timeout_ms = 90000}));
    EXPECT_TRUE(wait_for_server(port, 10000)) << vdoc.output();
  }
  ~Served() { vdoc.stop(SIGTERM); }
};

json query(int port, const std::string& promql) {
  const HttpReply r = http_request("http://127.0.0.1:" + std::to_string(port) + "/api/v1/query", "GET",
                                   {"-G", "--data-urlencode", "query=" + promql});
  return json::parse(r.body, nullptr, false);
}

size_t result_count(const json& reply) {
  return reply.is_object() && reply["status"] == "success" ? reply["data"]["result"].size() : 0;
}

std::string page_value(HeadlessBrowser& browser, const std::string& expression) {
  const json v = json::parse(browser.evaluate(expression), nullptr, false);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace

TEST(PrometheusRules, PromtoolChecksAndTestsTheAlertRules) {
  const RunResult check = run_program({"promtool", "check", "rules", "vdoc-rules.yml"}, {.dir = rules_dir});
  EXPECT_EQ(check.status, 0) << check.output;
  const RunResult test = run_program({"promtool", "test", "rules", "vdoc-rules.test.yml"}, {.dir = rules_dir});
  EXPECT_EQ(test.status, 0) << test.output;
}

TEST(E2ePrometheus, APrometheusServerScrapesVdocAndLoadsTheRules) {
  Served s;
  const std::string dir = fresh_dir("vdoc_prometheus");
  const int port = free_tcp_port();
  {
    std::ofstream config(dir + "/prometheus.yml");
    config << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
           << "rule_files:\n  - " << rules_dir << "/vdoc-rules.yml\n"
           << "scrape_configs:\n  - job_name: vdoc\n    static_configs:\n      - targets: ['127.0.0.1:" << s.port
           << "']\n";
  }
  ChildProcess prometheus;
  ASSERT_TRUE(prometheus.start({"prometheus", "--config.file=" + dir + "/prometheus.yml",
                                "--storage.tsdb.path=" + dir + "/data",
                                "--web.listen-address=127.0.0.1:" + std::to_string(port), "--log.level=warn"},
                               {.dir = dir, .timeout_ms = 90000}));
  // up is 1 and the PPS offset is stored, once a scrape or two have run.
  ASSERT_TRUE(eventually(
      [&] {
        const json up = query(port, "up{job=\"vdoc\"}");
        return result_count(up) == 1 && up["data"]["result"][0]["value"][1] == "1";
      },
      30000))
      << prometheus.output();
  ASSERT_TRUE(eventually([&] { return result_count(query(port, "vdoc_pps_offset_seconds")) == 1; }, 15000));
  EXPECT_EQ(result_count(query(port, "vdoc_receiver_mode == 1")), 1u);
  // Every alert rule evaluates on the real series without an error.
  ASSERT_TRUE(eventually(
      [&] {
        const HttpReply r = http_request("http://127.0.0.1:" + std::to_string(port) + "/api/v1/rules");
        const json rules = json::parse(r.body, nullptr, false);
        if (!rules.is_object() || rules["status"] != "success" || rules["data"]["groups"].empty()) return false;
        size_t ok = 0;
        for (const json& rule : rules["data"]["groups"][0]["rules"]) ok += rule["health"] == "ok";
        return ok == 14;
      },
      15000));

  // Every query of the Grafana dashboard parses and finds series, with its
  // variables as Grafana fills them (every instance of the job).
  std::ifstream file(std::string(VDOC_SOURCE_DIR) + "/contrib/grafana/vdoc-dashboard.json");
  const json dashboard = json::parse(file, nullptr, false);
  ASSERT_TRUE(dashboard.is_object());
  std::vector<std::string> queries;
  for (const json& panel : dashboard["panels"])
    for (const json& target : panel["targets"]) {
      std::string expr = target["expr"];
      for (const auto& [name, value] : {std::pair<std::string, std::string>{"$job", "vdoc"}, {"$instance", ".+"}})
        for (size_t at; (at = expr.find(name)) != std::string::npos;) expr.replace(at, name.size(), value);
      queries.push_back(expr);
    }
  ASSERT_GE(queries.size(), 8u);
  std::string missing;
  EXPECT_TRUE(eventually(
      [&] {
        missing.clear();
        for (const std::string& q : queries)
          if (result_count(query(port, q)) == 0) missing += q + "\n";
        return missing.empty();
      },
      60000))
      << missing;
  prometheus.stop(SIGTERM);
}

TEST(E2eBrowser, ThePageShowsTheLockStateAndTheNextSecondASecondLater) {
  Served s;
  HeadlessBrowser browser;
  std::string why;
  // A phone's width.
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(s.port) + "/", fresh_dir("vdoc_chromium"), 390, 844,
                           why))
      << why;
  const auto text_of = [&](const std::string& id) {
    const json v = json::parse(browser.evaluate("document.getElementById('" + id + "').textContent"), nullptr, false);
    return v.is_string() ? v.get<std::string>() : std::string();
  };
  ASSERT_TRUE(eventually(
      [&] {
        const std::string lock = text_of("lock");  // once: the page may load between two looks
        return !lock.empty() && lock != "Waiting for the receiver";
      },
      20000));
  // The page shows the JSON's text and colour (the state may change
  // between the two looks; then the next poll agrees).
  std::string shown, served;
  EXPECT_TRUE(eventually(
      [&] {
        const json doc = json::parse(http_get(s.port, "/status.json").body, nullptr, false);
        if (!doc.is_object() || !doc["status"].is_object()) return false;
        const json& activity = doc["status"]["discipline_activity"];
        shown = text_of("lock") + " " + browser.evaluate("document.getElementById('lock').className");
        served = activity["text"].get<std::string>() + " " + json(activity["colour"]).dump();
        return shown == served;
      },
      5000))
      << shown << " / " << served;

  // "HH:MM:SS GPS": the clock moves on by one second, without a reload.
  const auto seconds_of = [](const std::string& t) {
    return t.size() >= 8 ? std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2))
                         : -1;
  };
  ASSERT_TRUE(eventually([&] { return seconds_of(text_of("time")) >= 0; }, 5000));
  const int first = seconds_of(text_of("time"));
  browser.evaluate("window.vdocMark = 1");
  EXPECT_TRUE(eventually([&] { return seconds_of(text_of("time")) == (first + 1) % 86400; }, 2500))
      << text_of("time");
  EXPECT_EQ(browser.evaluate("window.vdocMark"), "1");  // the same page, not a new one

  // Nothing wider than the phone's screen but what scrolls in its own box.
  EXPECT_EQ(browser.evaluate("document.documentElement.scrollWidth <= window.innerWidth"), "true")
      << browser.evaluate("document.documentElement.scrollWidth + ' ' + window.innerWidth");
  // The satellites on the sky plot, once the receiver lists them.
  EXPECT_TRUE(eventually([&] { return browser.evaluate("document.querySelectorAll('#sky_sats g').length > 0") == "true"; },
                         20000));
  // The picture, once its box is opened.
  browser.evaluate("document.getElementById('screen_box').open = true");
  EXPECT_TRUE(eventually([&] { return browser.evaluate("document.getElementById('screen').naturalWidth") == "1024"; },
                         10000));

  // The stability curves, once the statistics have rows: a page opened then
  // has them in the stream's first event and draws a curve for each kind
  // shown at first, with the bounds as error bars, within the phone's width.
  ASSERT_TRUE(eventually(
      [&] {
        const json doc = json::parse(http_get(s.port, "/status.json").body, nullptr, false);
        if (!doc.is_object() || !doc["stability"].is_object()) return false;
        // Rows in every kind's table, and bounds on some (after 20 to 30 readings).
        for (const char* source : {"pps", "osc"}) {
          const json& tables = doc["stability"][source]["tables"];
          bool bounded = false;
          for (const json& t : tables) {
            if (t["rows"].empty()) return false;
            // TOTDEV, from the history as for a file, has bounds sooner than the curves drawn at first.
            if (t["kind"] == "totdev") continue;
            for (const json& r : t["rows"]) bounded |= !r["max"].is_null();
          }
          if (tables.size() != 9 || !bounded) return false;
        }
        return true;
      },
      60000));
  browser.evaluate("location.reload()");
  const std::string drawn =
      "['pps', 'osc'].map((s) => { const d = document.getElementById('stab_' + s).dataset;"
      " return s + ' ' + d.curves + ' ' + (d.points > 0) + ' ' + (d.bars > 0); }).join(', ')";
  EXPECT_TRUE(eventually([&] { return page_value(browser, drawn) == "pps 4 true true, osc 4 true true"; }, 15000))
      << page_value(browser, drawn);
  EXPECT_EQ(browser.evaluate("document.documentElement.scrollWidth <= window.innerWidth"), "true");
  // Every kind chosen: a curve for each.
  browser.evaluate("document.querySelectorAll('#stab_kinds input').forEach((b) => { b.checked = true;"
                   " b.dispatchEvent(new Event('change')); })");
  EXPECT_EQ(page_value(browser, drawn), "pps 9 true true, osc 9 true true");
}

namespace {

// A TCP relay between the browser and vdoc that counts the bytes both ways:
// what one open tab costs on the network.
struct CountingProxy {
  int port = free_tcp_port();
  int target;
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> stop{false};
  std::thread worker;

  explicit CountingProxy(int to) : target(to) {
    const int listener = listen_local(port);
    worker = std::thread([this, listener] {
      std::vector<std::pair<int, int>> pairs;
      while (!stop.load()) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (auto [a, b] : pairs) {
          fds.push_back({a, POLLIN, 0});
          fds.push_back({b, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        // The pairs polled; one that ends (either side closes) is closed whole.
        std::vector<std::pair<int, int>> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
          bool done = false;
          for (int side = 0; side < 2 && !done; ++side) {
            if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const int from = side ? pairs[i].second : pairs[i].first, to = side ? pairs[i].first : pairs[i].second;
            char buffer[16384];
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n <= 0) {
              done = true;
              break;
            }
            bytes += static_cast<uint64_t>(n);
            for (ssize_t sent = 0; sent < n;) {
              const ssize_t w = send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
              if (w <= 0) break;
              sent += w;
            }
          }
          if (done) {
            close(pairs[i].first);
            close(pairs[i].second);
          } else {
            kept.push_back(pairs[i]);
          }
        }
        pairs = std::move(kept);
        if (fds[0].revents & POLLIN) {
          const int a = accept(listener, nullptr, nullptr);
          const int b = a >= 0 ? connect_local(target, 2000) : -1;
          if (b >= 0)
            pairs.push_back({a, b});
          else if (a >= 0)
            close(a);
        }
      }
      for (auto [a, b] : pairs) {
        close(a);
        close(b);
      }
      close(listener);
    });
  }
  ~CountingProxy() {
    stop.store(true);
    worker.join();
  }
};

}  // namespace

// The headline names the worst condition in its colour, and the title and
// the icon follow it: a critical alarm and a silent line from the
// simulator, holdover from a document as vdoc sends it; the history drawn;
// when vdoc stops answering, the values are greyed under a banner.
TEST(E2eBrowser, TheHeadlineShowsTheWorstConditionAndTheChartsAreDrawn) {
  const int port = free_tcp_port();
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim:warmup=5:survey=5:faults=critical@12+10,silence@40+15",
                                       "/n=" + std::to_string(port)}),
                         {.dir = testing::TempDir(), .timeout_ms = 120000}));
  ASSERT_TRUE(wait_for_server(port, 10000)) << vdoc.output();
  HeadlessBrowser browser;
  std::string why;
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(port) + "/", fresh_dir("vdoc_chromium_headline"), 1024,
                           900, why))
      << why;
  const auto headline = [&] {
    return page_value(browser, "document.getElementById('headline').className + ' ' + "
                               "document.getElementById('headline').textContent");
  };
  ASSERT_TRUE(eventually([&] { return headline() == "red Critical: OSC: BAD"; }, 30000)) << headline();
  EXPECT_EQ(page_value(browser, "document.title"), "\u2716 Critical: OSC: BAD \u2014 vdoc");
  EXPECT_NE(page_value(browser, "document.getElementById('favicon').href").find("%23e33"), std::string::npos);

  // Holdover: the document the stream built, changed as vdoc sends it then.
  EXPECT_EQ(page_value(browser,
                       "(() => { const d = structuredClone(doc); d.receiver_up = true; d.status.alarms = [];"
                       " d.status.holdover = true; d.status.holdover_s = 120;"
                       " d.status.discipline_mode = {code: 2, name: 'auto_holdover', text: 'Auto holdover', colour: 'lightred'};"
                       " render(d); const h = document.getElementById('headline');"
                       " const out = h.className + ' ' + h.textContent; render(doc); return out; })()"),
            "yellow Holdover (Auto holdover, 120 s)");

  ASSERT_TRUE(eventually([&] { return headline() == "red No data from the receiver"; }, 40000)) << headline();
  EXPECT_EQ(page_value(browser, "document.getElementById('banner').hidden"), "false");
  // A point of history every ten seconds: drawn on every chart.
  EXPECT_TRUE(eventually(
      [&] {
        return page_value(browser,
                          "[...document.querySelectorAll('#charts canvas')].every((c) => c.dataset.points > 0)") == "true";
      },
      20000));
  ASSERT_TRUE(eventually([&] { return page_value(browser, "document.title").find("No data") != std::string::npos; },
                         5000));

  // vdoc ends cleanly with the page's stream open.
  EXPECT_EQ(vdoc.stop(SIGTERM).status, 0) << vdoc.output();
  EXPECT_TRUE(eventually([&] { return page_value(browser, "document.body.className") == "stale"; }, 10000));
  EXPECT_EQ(headline(), "red vdoc does not answer");
  EXPECT_NE(page_value(browser, "document.getElementById('banner').textContent").find("does not answer"),
            std::string::npos);
  EXPECT_EQ(page_value(browser, "getComputedStyle(document.getElementById('pps')).color"), "rgb(85, 85, 85)");
}

// One open tab for a minute: its updates are pushed, the picture is not
// fetched while its box is closed, and the whole costs under 2 KB/s.
TEST(E2eBrowser, OneOpenTabCostsUnderTwoKilobytesASecond) {
  const int port = free_tcp_port();
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim:warmup=5:survey=5", "/n=" + std::to_string(port)}),
                         {.dir = testing::TempDir(), .timeout_ms = 150000}));
  ASSERT_TRUE(wait_for_server(port, 10000)) << vdoc.output();
  CountingProxy proxy(port);
  HeadlessBrowser browser;
  std::string why;
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(proxy.port) + "/", fresh_dir("vdoc_chromium_traffic"),
                           1024, 900, why))
      << why;
  ASSERT_TRUE(eventually([&] { return page_value(browser, "String(last_event > 0)") == "true"; }, 20000));
  const uint64_t start = proxy.bytes.load();
  const std::string seen = page_value(browser, "document.getElementById('time').textContent");
  std::this_thread::sleep_for(std::chrono::seconds(60));
  const uint64_t minute = proxy.bytes.load() - start;
  EXPECT_LT(minute, 60u * 2048) << minute << " bytes in a minute";
  EXPECT_GT(minute, 60u * 50) << "no updates came";
  EXPECT_NE(page_value(browser, "document.getElementById('time').textContent"), seen);
  EXPECT_EQ(page_value(browser, "String(performance.getEntriesByType('resource').some((e) => e.name.includes('screen.png')))"),
            "false");
  RecordProperty("bytes_per_minute", std::to_string(minute));
  std::printf("one tab: %llu bytes in a minute\n", static_cast<unsigned long long>(minute));
}
