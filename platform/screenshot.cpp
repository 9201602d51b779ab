#include "platform/screenshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "display/video.h"
#include "platform/file_open.h"

namespace vdoc {

IndexedImage snapshot_screen() { return IndexedImage{screen.width, screen.height, screen_pixels()}; }

std::string save_screenshot(std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "vdoc-%Y%m%d-%H%M%S", &local);
  const IndexedImage image = snapshot_screen();
  std::string png;
  if (!encode_png(image.width, image.height, image.pixels.data(), png)) {
    error = std::string(stamp) + ".png: cannot make the PNG";
    return "";
  }
  // The name is ours to choose: created new, never through a link or over
  // a file that is there (a link planted in a shared folder would let
  // anyone choose what the picture overwrites).
  std::string name;
  std::FILE* f = create_numbered_file(stamp, ".png", name, error);
  if (!f) return "";
  int write_error = 0;
  const bool written = write_whole(f, png.data(), static_cast<long>(png.size()), write_error) ==
                       static_cast<long>(png.size());
  if (std::fclose(f) != 0 && written) write_error = errno;
  if (!written || write_error != 0) {
    error = name + ": " + std::strerror(write_error);
    return "";
  }
  return name;
}

}  // namespace vdoc
