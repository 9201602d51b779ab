// ADEV from a file of readings instead of the live offsets.
#pragma once
#include <string>

namespace vdoc {

extern bool adev_from_file;
extern std::string adev_file_name;

void adev_read_file(const std::string& name);

}  // namespace vdoc
