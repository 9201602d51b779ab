/*
 * Copies the screen model's pixels and saves them as a PNG named after the local time.
 */
#include "platform/screenshot.h"

#include <sys/stat.h>

#include <ctime>

#include "display/video.h"

namespace vdoc {

IndexedImage snapshot_screen() { return IndexedImage{screen.width, screen.height, screen_pixels()}; }

std::string save_screenshot(std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "vdoc-%Y%m%d-%H%M%S", &local);
  std::string name = std::string(stamp) + ".png";
  struct stat st {};
  // stat succeeds while a name is taken, so a second picture within the same second gets the
  // suffix -2.
  for (int n = 2; stat(name.c_str(), &st) == 0; ++n) name = std::string(stamp) + "-" + std::to_string(n) + ".png";
  if (!save_png(name, snapshot_screen(), error)) return "";
  return name;
}

}  // namespace vdoc
