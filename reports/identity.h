// The identity block in column 38: firmware versions, manufacturing date and
// serial number; and the version reports that fill it, as values.
#pragma once
#include <cstdint>

#include "codec/tsip_fields.h"
#include "state/rcvr_identity.h"

namespace vdoc {

constexpr int IDENTITY_COL = 38;

// 0x1C, from its sub-code. Only the hardware version (0x83) carries fields
// that are kept; the version text (0x81) is passed over.
struct VersionReport {
  uint8_t sub_code = 0;
  uint32_t serial = 0;
  uint8_t mfg_day = 0, mfg_month = 0;
  uint16_t mfg_year = 0;  // four digits
  uint8_t mfg_hour = 0;
  uint16_t hardware_code = 0;
};
constexpr uint8_t VERSION_TEXT = 0x81;
constexpr uint8_t HARDWARE_VERSION = 0x83;
VersionReport read_version_report(tsip::FieldReader& f);

// 0x45: the application and the GPS firmware.
struct SoftwareVersionReport {
  FirmwareVersion app, gps;
};
SoftwareVersionReport read_software_version(tsip::FieldReader& f);

// Rows 2 and 3 of the block from rcvr_identity, shared by the hardware
// version report and the manufacturing parameters; the later report stays on
// the screen.
void show_mfg_lines();

}  // namespace vdoc
