// Picks the byte source for a path: the built-in simulator ("sim"), a
// capture file to replay (a regular file), or a serial device.
#pragma once
#include <memory>
#include <string>

#include "platform/serial_device.h"

namespace vdoc {

// batch: a replayed capture is read as fast as it is taken, not paced.
std::unique_ptr<SerialDevice> make_serial_device(const std::string& path, bool batch, std::string& error);

}  // namespace vdoc
