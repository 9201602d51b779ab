#include "platform/device_factory.h"

#include <sys/stat.h>

#include "platform/replay_device.h"
#include "platform/tty_device.h"

namespace vdoc {

std::unique_ptr<SerialDevice> make_serial_device(const std::string& path, bool batch, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return std::make_unique<ReplayDevice>(path, !batch);
  // Anything else is taken as a serial device; opening it tells why it is
  // not one (missing, not a tty, no permission, busy).
  (void)error;
  return std::make_unique<TtyDevice>(path);
}

}  // namespace vdoc
