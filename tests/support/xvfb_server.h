// A private X server (Xvfb) for the window tests, on a display number it
// finds free itself; DISPLAY names it for this process and its children.
#pragma once
#include <string>

#include "support/child_process.h"

namespace vdoc::test {

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer();  // stops the server
  bool start(std::string& error, const char* screen_size = "1280x1024x24");
  const std::string& display() const { return display_; }

 private:
  ChildProcess server_;
  std::string display_;
};

// Runs the X helper (tools/xwin) with the arguments (split at blanks);
// returns what it prints
// (the helper's exit status in status).
std::string xwin(const std::string& args, int* status = nullptr);

// A window's pixels, read back from the X server.
struct RgbImage {
  int width = 0, height = 0;
  std::string rgb;  // 3 bytes a pixel, row by row
  unsigned pixel(int x, int y) const;  // 0xRRGGBB
};
bool grab_window(const std::string& window, RgbImage& image);

}  // namespace vdoc::test
