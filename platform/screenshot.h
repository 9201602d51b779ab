// Pictures of the graphics surface: for tests, and for users who want to
// keep what the window shows (F12 in the window).
#pragma once
#include <string>

#include "platform/png_file.h"

namespace vdoc {

// A copy of the screen model's pixel surface.
IndexedImage snapshot_screen();

// Writes the surface as vdoc-YYYYMMDD-HHMMSS.png in the current folder (a
// -2, -3, ... suffix when that name is taken). Returns the file name, or an
// empty string with error filled.
std::string save_screenshot(std::string& error);

}  // namespace vdoc
