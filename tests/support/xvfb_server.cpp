#include "support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/child_process.h"

namespace vdoc::test {

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool XvfbServer::start(std::string& error, const char* screen_size) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen_size, "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1) number += c;
  close(fds[0]);
  if (pid_ < 0 || number.empty() || number.back() != '\n') {
    error = "Xvfb did not start (is the xvfb package installed? scripts/setup.sh installs it)";
    return false;
  }
  number.pop_back();
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  return true;
}

std::string xwin(const std::string& args, int* status) {
  return run_command(binary_dir() + "/tools/xwin " + args, status);
}

unsigned RgbImage::pixel(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return static_cast<unsigned>(static_cast<uint8_t>(rgb[i])) << 16 |
         static_cast<unsigned>(static_cast<uint8_t>(rgb[i + 1])) << 8 | static_cast<uint8_t>(rgb[i + 2]);
}

bool grab_window(const std::string& window, RgbImage& image) {
  std::string path = std::filesystem::temp_directory_path().string() + "/vdoc_grab_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return false;
  close(fd);
  int status = 1;
  xwin("grab " + window + " " + path, &status);
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  in.get();
  image.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  return status == 0 && magic == "P6" && maxval == 255 &&
         image.rgb.size() == static_cast<size_t>(image.width) * image.height * 3;
}

}  // namespace vdoc::test
