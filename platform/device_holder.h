// Naming the program that holds a serial device, for the "busy" message.
#pragma once
#include <string>

namespace vdoc {

struct DeviceHolder {
  std::string name;  // command name, as in /proc/PID/comm ("ModemManager")
  long pid = 0;      // 0 when no holder can be seen
};

// The first other process found with the device at path open; none when
// none can be seen (another user's processes are hidden from an
// unprivileged user).
DeviceHolder device_holder(const std::string& path);

}  // namespace vdoc
