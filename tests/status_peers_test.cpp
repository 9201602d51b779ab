// The status server with the programs people watch it with: a real
// Prometheus server scraping it with the alert rules loaded, promtool on the
// rules, and the page in headless Chromium.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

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
}
