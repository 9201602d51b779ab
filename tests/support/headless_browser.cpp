/*
 * Starts chromium in a forked child and exchanges zero-terminated JSON messages with it over a
 * socket and a pipe. open finds the page and attaches a session to it, which evaluate then names
 * in its commands. Commands take their number from next_id_, and reply reads until the message
 * with that number arrives. Bytes read beyond it wait in pending_ for the next call.
 */
#include "support/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace vdoc::test {

namespace {

using nlohmann::json;

// CHROMIUM wins whenever it is set; otherwise execvp looks the plain name up in PATH.
std::string chromium_path() {
  if (const char* c = std::getenv("CHROMIUM")) return c;
  return "chromium";
}

}  // namespace

// Both descriptors start at -1, so a browser that was never opened closes nothing here. SIGTERM
// goes only to a child still running, and stop waits for its end.
HeadlessBrowser::~HeadlessBrowser() {
  if (to_browser_ >= 0) close(to_browser_);
  if (from_browser_ >= 0) close(from_browser_);
  if (chromium_.running()) chromium_.stop(SIGTERM);
}

bool HeadlessBrowser::open(const std::string& url, const std::string& profile_dir, int width, int height,
                           std::string& why) {
  log_path_ = profile_dir + "/chromium.log";
  // Commands go through a socket, so that writing to a browser that has
  // died is an error to report, not a SIGPIPE that ends the test program.
  int commands[2], replies[2];
  // Close-on-exec on all four ends keeps them out of the browser, which gets only the copies made
  // below.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0 || pipe2(replies, O_CLOEXEC) != 0) {
    why = "no pipes";
    return false;
  }
  std::vector<std::string> args = {chromium_path(), "--headless", "--remote-debugging-pipe",
                                    "--user-data-dir=" + profile_dir, "--window-size=" + std::to_string(width) + "," +
                                    std::to_string(height),
                                    // Without these it calls home and fails on a closed network.
                                    "--disable-gpu", "--disable-quic", "--no-first-run",
                                    "--disable-background-networking", "--disable-component-update", "--disable-sync"};
  // Chromium's sandbox does not start as root; other users keep it.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back(url);
  // The pointers lead into the strings of args, so args must not change from here until the exec.
  // The closing null ends the list for execvp.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The DevTools pipe: commands on descriptor 3, replies on 4. Through
  // copies above both, since either end may itself be 3 or 4: dup2 onto
  // itself would keep close-on-exec, onto the other would lose it.
  const bool started = chromium_.start(
      [&] {
        // Copies numbered 10 or higher cannot collide with 3 or 4, and they close at the exec.
        // dup2 clears that flag on its target, so 3 and 4 stay open in chromium.
        const int in = fcntl(commands[0], F_DUPFD_CLOEXEC, 10);
        const int out = fcntl(replies[1], F_DUPFD_CLOEXEC, 10);
        // _exit ends the forked copy without running the test program's exit handlers or flushing
        // its buffers a second time. 126 means the descriptors failed, 127 that the program could
        // not be executed.
        if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
      },
      {.error_file = log_path_, .timeout_ms = 120000});
  // The parent must drop the child's ends: with replies[1] still open here, read would never
  // report the end after the browser died.
  close(commands[0]);
  close(replies[1]);
  // Stored before the check of started, so the destructor closes them after a failed start too.
  to_browser_ = commands[1];
  from_browser_ = replies[0];
  if (!started) {
    why = "cannot start " + args[0];
    return false;
  }
  // The page the command line opened, and a session attached to it.
  const auto page_target = [&]() -> std::string {
    const int id = next_id_++;
    if (!send(json{{"id", id}, {"method", "Target.getTargets"}}.dump())) return "";
    // With exceptions off, the empty text of a timed-out reply parses to a discarded value, which
    // is_object turns down.
    const json r = json::parse(reply(id, 20000), nullptr, false);
    if (!r.is_object() || !r.contains("result")) return "";
    for (const json& t : r["result"]["targetInfos"])
      if (t["type"] == "page") return t["targetId"];
    return "";
  };
  std::string target;
  // The browser may answer before its page exists, so the question is repeated up to 50 times, 100
  // ms apart. That is about 5 seconds of pauses, plus the time spent waiting for replies.
  for (int i = 0; i < 50 && target.empty(); ++i) {
    target = page_target();
    if (target.empty()) usleep(100000);
  }
  if (target.empty()) {
    why = args[0] + " opened no page: " + log();
    return false;
  }
  // flatten lets the session share this one connection: its commands carry the sessionId beside id
  // and method, as evaluate does.
  const int id = next_id_++;
  send(json{{"id", id}, {"method", "Target.attachToTarget"}, {"params", {{"targetId", target}, {"flatten", true}}}}
           .dump());
  const json r = json::parse(reply(id, 10000), nullptr, false);
  if (!r.is_object() || !r.contains("result")) {
    why = "cannot attach to the page";
    return false;
  }
  session_ = r["result"]["sessionId"];
  return true;
}

// The outer result belongs to the command, the inner one describes the value of the expression.
// 1+1 gives 2, a string comes back with its JSON quotes, and undefined has no value member and
// gives "".
std::string HeadlessBrowser::evaluate(const std::string& expression) {
  const int id = next_id_++;
  send(json{{"id", id},
            {"sessionId", session_},
            {"method", "Runtime.evaluate"},
            {"params", {{"expression", expression}, {"returnByValue", true}}}}
           .dump());
  const json r = json::parse(reply(id, 10000), nullptr, false);
  if (!r.is_object() || !r.contains("result") || !r["result"].contains("result")) return "";
  const json& value = r["result"]["result"];
  return value.contains("value") ? value["value"].dump() : "";
}

bool HeadlessBrowser::send(const std::string& message) {
  // The zero byte ends a message in both directions; JSON text cannot contain it unescaped.
  const std::string framed = message + '\0';
  size_t done = 0;
  while (done < framed.size()) {
    // send may take only part of the message, so the loop goes on from done. MSG_NOSIGNAL turns a
    // closed socket into an error return.
    const ssize_t n = ::send(to_browser_, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Messages with another id are dropped for good, so commands must be awaited one at a time. This
// also discards the late answer to a command that had timed out earlier.
std::string HeadlessBrowser::reply(int id, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // One read can bring several messages or part of one; what follows the last zero stays in
    // pending_ until its rest arrives.
    for (size_t zero; (zero = pending_.find('\0')) != std::string::npos;) {
      const std::string message = pending_.substr(0, zero);
      pending_.erase(0, zero + 1);
      const json m = json::parse(message, nullptr, false);
      if (m.is_object() && m.contains("id") && m["id"] == id) return message;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{from_browser_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left decides whether to
    // give up.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[65536];
    const ssize_t n = read(from_browser_, buf, sizeof buf);
    // 0 means the browser closed its end, so no reply can come any more.
    if (n <= 0) return "";
    pending_.append(buf, static_cast<size_t>(n));
  }
}

std::string HeadlessBrowser::log() const {
  std::ifstream in(log_path_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vdoc::test
