/*
 * Builds satellite packets by appending fields to a Payload in wire order and wrapping it with
 * frame. Fields without a parameter get fixed values, so equal arguments give equal packets.
 */
#include "support/sat_packets.h"

namespace vdoc::test {

namespace {
constexpr double RADIANS_PER_DEGREE = 1.0 / 57.29577951308238;
}

Bytes signal_levels(std::initializer_list<std::pair<uint8_t, float>> sats) {
  Payload p;
  p.u8(static_cast<uint8_t>(sats.size()));
  for (const auto& [prn, level] : sats) p.u8(prn).single(level);
  return frame(0x47, p);
}

Bytes signal_levels_range(int first, int last, float level) {
  Payload p;
  // Both ends count: 1 to 32 gives 32 entries. first must not exceed last.
  p.u8(static_cast<uint8_t>(last - first + 1));
  for (int prn = first; prn <= last; ++prn) p.u8(static_cast<uint8_t>(prn)).single(level);
  return frame(0x47, p);
}

Bytes tracking_status(uint8_t prn, float azimuth_deg, float elevation_deg, float signal, uint8_t channel_code) {
  Payload p;
  p.u8(prn).u8(channel_code).u8(1).u8(1).single(signal).single(1234.5f);
  // Elevation goes out before azimuth, the reverse of the parameter order.
  p.single(static_cast<float>(elevation_deg * RADIANS_PER_DEGREE));
  p.single(static_cast<float>(azimuth_deg * RADIANS_PER_DEGREE));
  p.raw({0, 0, 0, 1});
  return frame(0x5C, p);
}

Bytes raw_measurement(uint8_t prn, float signal, float code_phase, float doppler) {
  return frame(0x5A, Payload().u8(prn).single(32.0f).single(signal).single(code_phase).single(doppler).dbl(345600.5));
}

Bytes ephemeris_status(uint8_t prn, float ura) {
  return frame(0x5B, Payload().u8(prn).single(3600.0f).u8(0).u8(42).single(7200.0f).u8(0).single(ura));
}

Bytes all_in_view(std::initializer_list<int> prns) {
  Payload p;
  // The count sits in the high four bits, so three entries give 0x34; sixteen would overflow the
  // byte and read as zero. Negative entries go out in two's complement, -5 as 0xFB.
  p.u8(static_cast<uint8_t>(prns.size() << 4 | 0x04)).single(1.5f).single(0.9f).single(1.2f).single(0.8f);
  for (int v : prns) p.u8(static_cast<uint8_t>(static_cast<int8_t>(v)));
  return frame(0x6D, p);
}

}  // namespace vdoc::test
