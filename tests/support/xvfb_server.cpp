/*
 * Starts an X server for the window tests, runs the xwin helper against it and reads window pixels
 * back. XvfbServer::start sets DISPLAY for the whole process, and programs started later inherit
 * it, so it comes before xwin and grab_window. Grabbed pixels travel through a temporary PPM file.
 */
#include "support/xvfb_server.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/child_process.h"

namespace vdoc::test {

XvfbServer::~XvfbServer() {
  if (server_.running()) server_.stop(SIGTERM);
}

// -displayfd 1 makes the server write its display number to standard output, so the first line
// feed there means it is ready.
bool XvfbServer::start(std::string& error, const char* screen_size) {
  // Xvfb prints the display number it took once it accepts connections.
  const bool up = server_.start({"Xvfb", "-displayfd", "1", "-screen", "0", screen_size, "-nolisten", "tcp", "-noreset"},
                                {.error_file = "/dev/null", .timeout_ms = 30 * 60 * 1000}) &&
                  server_.wait_for_output("\n", 20000);
  if (!up) {
    error = "Xvfb did not start (is the xvfb package installed? scripts/setup.sh installs it)";
    return false;
  }
  const std::string& number = server_.output();
  // Made anew and moved in: GCC 12 takes the inlined copy of ":" into the
  // existing string for an overlapping one at -O2 and above (a false
  // -Wrestrict).
  std::string display(1, ':');
  // Copies up to the line feed: output "99\n" gives ":99".
  display.append(number, 0, number.find('\n'));
  display_ = std::move(display);
  setenv("DISPLAY", display_.c_str(), 1);
  // Without these two, a program that prefers Wayland or a forced SDL driver could pass over the
  // private X server.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  return true;
}

// The arguments are split at blanks, so a path or name containing one would arrive as two.
std::string xwin(const std::string& args, int* status) {
  std::vector<std::string> argv = words(args);
  argv.insert(argv.begin(), binary_dir() + "/tools/xwin");
  const RunResult r = run_program(argv, {.error_file = "/dev/null"});
  if (status) *status = r.status;
  return r.output;
}

unsigned RgbImage::pixel(int x, int y) const {
  // With width 100, pixel (2, 1) starts at byte (100 + 2) * 3 = 306. There is no range check, so x
  // and y must lie inside the image.
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  // The casts to uint8_t stop a char above 0x7F from being sign-extended into the other colours.
  return static_cast<unsigned>(static_cast<uint8_t>(rgb[i])) << 16 |
         static_cast<unsigned>(static_cast<uint8_t>(rgb[i + 1])) << 8 | static_cast<uint8_t>(rgb[i + 2]);
}

bool grab_window(const std::string& window, RgbImage& image) {
  std::string path = std::filesystem::temp_directory_path().string() + "/vdoc_grab_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return false;
  // mkstemp is needed only for a unique name; the helper opens the file by its path.
  close(fd);
  int status = 1;
  xwin("grab " + window + " " + path, &status);
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that look like blanks.
  in.get();
  image.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  // The size test catches a truncated file. image has been overwritten by now even when the result
  // is false.
  return status == 0 && magic == "P6" && maxval == 255 &&
         image.rgb.size() == static_cast<size_t>(image.width) * image.height * 3;
}

}  // namespace vdoc::test
