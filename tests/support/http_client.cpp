/*
 * Runs curl once per request and collects the answer from three places: the status code from its
 * output, headers and body from temporary files. wait_for_server repeats such a request until the
 * status is 200.
 */
#include "support/http_client.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.h"

namespace vdoc::test {

namespace {

// A file that curl never wrote reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

HttpReply http_request(const std::string& url, const std::string& method, const std::vector<std::string>& extra) {
  // Process id and counter together keep the file names of parallel test programs and of
  // successive requests apart.
  static int serial = 0;
  const std::string base = std::filesystem::temp_directory_path().string() + "/vdoc_http_" +
                           std::to_string(getpid()) + "_" + std::to_string(++serial);
  std::vector<std::string> argv = {"curl", "-s", "--max-time", "10", "-o", base + ".body", "-D", base + ".head",
                                   "-w", "%{http_code}"};
  // -I makes curl expect no body; with -X HEAD it would wait for the one the headers announce.
  if (method == "HEAD") {
    argv.push_back("-I");
  } else {
    argv.push_back("-X");
    argv.push_back(method);
  }
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(url);
  // Longer than curl's own 10 seconds, so curl normally gives up by itself first.
  const RunResult run = run_program(argv, {.timeout_ms = 15000});
  HttpReply r;
  // Without an answer curl prints 000, which becomes 0.
  r.status = std::atoi(run.output.c_str());
  r.headers = read_file(base + ".head");
  // This lowers the whole header text, values included, so compare with lower-case text.
  std::transform(r.headers.begin(), r.headers.end(), r.headers.begin(), [](unsigned char c) { return std::tolower(c); });
  r.body = read_file(base + ".body");
  std::filesystem::remove(base + ".body");
  std::filesystem::remove(base + ".head");
  return r;
}

HttpReply http_get(int port, const std::string& path) {
  return http_request("http://127.0.0.1:" + std::to_string(port) + path);
}

bool wait_for_server(int port, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The time is checked only between tries, so a slow last request can run past the end.
  while (std::chrono::steady_clock::now() < end) {
    if (http_get(port, "/status.json").status == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace vdoc::test
