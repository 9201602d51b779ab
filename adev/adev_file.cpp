// Placeholder: the file analysis comes with the ADEV computation.
#include "adev/adev_file.h"

#include <cstdio>

namespace vdoc {

bool adev_from_file = false;
std::string adev_file_name = "DADOVUV4.";

void adev_read_file(const std::string& name) {
  std::printf("opening adev file: %s\n", name.c_str());
  adev_from_file = false;
}

}  // namespace vdoc
