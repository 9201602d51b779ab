// ADEV from a file of readings instead of the live offsets.
#pragma once
#include <string>

#include "state/adev_mode.h"

namespace vdoc {

void adev_read_file(const std::string& name);

}  // namespace vdoc
