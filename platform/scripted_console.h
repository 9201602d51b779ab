// Off-screen display with keys supplied in advance: for tests and scripted
// runs that need a keyboard without a terminal.
#pragma once
#include <deque>

#include "platform/offscreen_console.h"

namespace vdoc {

class ScriptedConsole : public OffscreenConsole {
 public:
  void push_key(int key) { keys_.push_back(key); }
  bool key_waiting() override { return !keys_.empty(); }
  int read_key() override {
    if (keys_.empty()) return 27;
    const int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void bell() override { ++bells; }
  int bells = 0;

 private:
  std::deque<int> keys_;
};

}  // namespace vdoc
