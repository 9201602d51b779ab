// Who the receiver says it is: firmware versions, serial number and
// manufacturing time, from the version reports; the identity block and the
// status snapshot show them.
#pragma once
#include <cstdint>

namespace vdoc {

struct FirmwareVersion {
  uint8_t major = 0, minor = 0;
  uint8_t month = 0, day = 0;
  uint8_t year = 0;  // minus 2000

  bool operator==(const FirmwareVersion&) const = default;
};

struct RcvrIdentity {
  bool have_versions = false;  // a software version report was accepted
  FirmwareVersion app, gps;
  bool have_serial = false;    // a hardware version or manufacturing report was accepted
  int32_t serial_prefix = 0;   // signed in the manufacturing report, the hardware code (unsigned) in the other
  uint32_t serial = 0;
  uint8_t mfg_hour = 0, mfg_day = 0, mfg_month = 0;
  uint16_t mfg_year = 0;

  bool operator==(const RcvrIdentity&) const = default;
};

extern RcvrIdentity rcvr_identity;

}  // namespace vdoc
