// Driving the key handler the way the main loop does: keys from a scripted
// console, commands captured from a memory serial device, text read back
// from the screen model.
#pragma once
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "platform/scripted_console.h"
#include "support/command_capture.h"
#include "support/screen_text.h"

namespace vdoc::test {

class KeySession {
 public:
  // Prepares the program for the options already set.
  KeySession();
  ~KeySession();
  // Presses one key and runs do_key on it; returns do_key's result.
  int press(int key);
  // Presses each character of keys; returns the last do_key result.
  int type(const std::string& keys);
  // Everything sent so far, and it is forgotten.
  Bytes take_sent();

  ScriptedConsole console;

 private:
  WriteRecordingDevice* device_;
  size_t taken_ = 0;
};

// The text stands at the cell, every character in the colour.
::testing::AssertionResult shows(int page, int row, int col, const std::string& text, int colour);

}  // namespace vdoc::test
