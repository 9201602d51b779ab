// Who the receiver says it is: firmware versions and serial number, from the
// version reports; read by the status snapshot.
#pragma once
#include <cstdint>

namespace vdoc {

struct FirmwareVersion {
  uint8_t major = 0, minor = 0;
  uint8_t month = 0, day = 0;
  uint8_t year = 0;  // minus 2000
};

struct RcvrIdentity {
  bool have_versions = false;  // a software version report was accepted
  FirmwareVersion app, gps;
  bool have_serial = false;    // a hardware version or manufacturing report was accepted
  int16_t serial_prefix = 0;
  uint32_t serial = 0;
};

extern RcvrIdentity rcvr_identity;

}  // namespace vdoc
