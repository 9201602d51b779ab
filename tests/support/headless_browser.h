// Headless Chromium driven over its DevTools pipe: a page loaded, then
// script expressions evaluated in it, as a person's browser would run it.
#pragma once
#include <string>

#include "support/child_process.h"

namespace vdoc::test {

class HeadlessBrowser {
 public:
  HeadlessBrowser() = default;
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;
  ~HeadlessBrowser();  // ends the browser

  // Starts chromium (from PATH, or $CHROMIUM) on url with a fresh profile
  // in profile_dir (its messages in chromium.log there) and a window of
  // width x height. False with why filled.
  bool open(const std::string& url, const std::string& profile_dir, int width, int height, std::string& why);
  // The value of a script expression in the page, as JSON text ("" on failure).
  std::string evaluate(const std::string& expression);
  // What chromium printed, for a test's failure message.
  std::string log() const;

 private:
  bool send(const std::string& message);
  // The reply to the command with this id (events are skipped).
  std::string reply(int id, int timeout_ms);

  ChildProcess chromium_;
  int to_browser_ = -1, from_browser_ = -1;
  std::string pending_;
  std::string session_;
  std::string log_path_;
  int next_id_ = 1;
};

}  // namespace vdoc::test
