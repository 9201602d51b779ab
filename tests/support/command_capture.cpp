/*
 * Gives a recording device to the serial layer and keeps a plain pointer for reading its writes.
 */
#include "support/command_capture.h"

#include <memory>

#include "core/options.h"
#include "serial/com.h"

namespace vdoc::test {

WriteRecordingDevice* capture_commands() {
  auto device = std::make_unique<WriteRecordingDevice>();
  WriteRecordingDevice* raw = device.get();
  com_attach(std::move(device));
  return raw;
}

}  // namespace vdoc::test
