// Naming the program that holds a serial device, for the "busy" message.
#pragma once
#include <string>

namespace vdoc {

// "ModemManager (pid 531)" for the first other process found with the device
// at path open, or "" when none can be seen (another user's processes are
// hidden from an unprivileged user).
std::string device_holder(const std::string& path);

}  // namespace vdoc
