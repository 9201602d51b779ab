// Texts of the snapshot shared by the metrics and the JSON.
#pragma once
#include <string>

#include "state/status_snapshot.h"

namespace vdoc {

// "12.3456", as the identity panel shows the serial number.
std::string serial_text(const StatusSnapshot& s);
// "1.2" and "2009-01-27" of a firmware.
std::string firmware_version_text(const SnapshotFirmware& f);
std::string date_text(const SnapshotFirmware& f);
// A single-precision reading as its shortest decimal (0.1, not
// 0.10000000149011612), so what is sent shows what the receiver sent.
double shortest(float v);
// Names of the palette colours the panels use ("green", "yellow", ...).
const char* colour_name(uint8_t colour);

}  // namespace vdoc
