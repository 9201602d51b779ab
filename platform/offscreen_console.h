// No display, no keyboard: for batch runs, tests and runs without a terminal.
#pragma once
#include "platform/console.h"

namespace vdoc {

class OffscreenConsole : public Console {
 public:
  OffscreenConsole();
  ~OffscreenConsole() override;
  bool key_waiting() override { return false; }
  int read_key() override;
  void wait(int timeout_ms) override;
  void wake() override;

 private:
  int pipe_[2] = {-1, -1};
};

}  // namespace vdoc
