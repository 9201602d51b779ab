#include "platform/device_factory.h"

#include <sys/stat.h>

#include "platform/replay_device.h"
#include "platform/sim_device.h"
#include "platform/tty_device.h"
#include "state/options.h"

namespace vdoc {

std::unique_ptr<SerialDevice> make_serial_device(const std::string& path, bool batch, std::string& error) {
  // "sim", or "sim:" and the simulator's settings.
  if (path == "sim" || path.rfind("sim:", 0) == 0)
    return std::make_unique<SimDevice>(path.size() > 4 ? path.substr(4) : std::string(), batch, options.batch_seconds);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return std::make_unique<ReplayDevice>(path, !batch);
  // Anything else is taken as a serial device; opening it tells why it is
  // not one (missing, not a tty, no permission, busy).
  (void)error;
  return std::make_unique<TtyDevice>(path);
}

}  // namespace vdoc
