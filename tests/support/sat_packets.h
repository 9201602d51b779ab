// Satellite report packets for tests, built field by field as the receiver
// sends them.
#pragma once
#include <initializer_list>
#include <utility>

#include "support/tsip_bytes.h"

namespace vdoc::test {

// 0x47: (PRN, signal level) pairs.
Bytes signal_levels(std::initializer_list<std::pair<uint8_t, float>> sats);
// 0x47 listing every PRN from first to last with one level.
Bytes signal_levels_range(int first, int last, float level);
// 0x5C with elevation and azimuth in degrees (sent in radians).
Bytes tracking_status(uint8_t prn, float azimuth_deg, float elevation_deg, float signal, uint8_t channel_code = 0);
// 0x5A.
Bytes raw_measurement(uint8_t prn, float signal, float code_phase, float doppler);
// 0x5B.
Bytes ephemeris_status(uint8_t prn, float ura);
// 0x6D with these signed PRN entries (at most 15).
Bytes all_in_view(std::initializer_list<int> prns);

}  // namespace vdoc::test
