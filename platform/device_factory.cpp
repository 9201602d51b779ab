#include "platform/device_factory.h"

#include <sys/stat.h>

#include "platform/replay_device.h"

namespace vdoc {

std::unique_ptr<SerialDevice> make_serial_device(const std::string& path, bool batch, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return std::make_unique<ReplayDevice>(path, !batch);
  error = path + ": serial devices are not supported yet";
  return nullptr;
}

}  // namespace vdoc
