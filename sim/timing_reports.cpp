// The reports the receiver sends every second unasked.
#include <cmath>
#include <limits>

#include "sim/gps_time.h"
#include "sim/life.h"
#include "sim/reports.h"

namespace vdoc::sim {

namespace {

// Takes geodetic latitude and longitude in radians, with the height in the unit of WGS84_A. n is
// the ellipsoid's radius of curvature at that latitude, equal to WGS84_A at the equator; the
// flattening shortens only the z axis.
void ecef(const double pos[3], double xyz[3]) {
  const double s = std::sin(pos[0]);
  const double n = WGS84_A / std::sqrt(1 - WGS84_E2 * s * s);
  xyz[0] = (n + pos[2]) * std::cos(pos[0]) * std::cos(pos[1]);
  xyz[1] = (n + pos[2]) * std::cos(pos[0]) * std::sin(pos[1]);
  xyz[2] = (n * (1 - WGS84_E2) + pos[2]) * s;
}

}  // namespace

void send(Receiver& r, const Packet& p) { frame_packet(p, r.out); }

Packet primary_timing(const Receiver& r) {
  Packet p = sub_report(0xAB);
  // Before the first satellite has given the time the receiver counts
  // from the GPS epoch, and says so in its flags.
  const int64_t g = r.time_known ? r.gps_now : r.uptime;
  // Bits 0 and 1 are the configured mode; bits 2 and 3 mean that time and UTC are not known. Mode
  // 1 with neither known gives 0x0D.
  uint8_t flags = r.config.timing_mode & 0x03;
  if (!r.time_known) flags |= 0x04;
  if (!r.utc_known) flags |= 0x08;
  CivilTime t;
  // Bit 0 asks for UTC, but the date and time fall back to GPS until both time and offset are
  // known; the bit stays set meanwhile.
  if ((flags & 0x01) && r.utc_known && r.time_known) {
    // The conversion yields no second 60, so the second before is converted and its seconds
    // overwritten. Minute, hour and date stay those of the minute that is ending.
    if (g == r.leap_at) {
      t = civil_from_unix(g - 1 - r.utc_offset + GPS_EPOCH_UNIX);
      t.second = 60;
    } else {
      t = civil_from_unix(g - r.utc_offset + GPS_EPOCH_UNIX);
    }
  } else {
    t = civil_from_unix(g + GPS_EPOCH_UNIX);
  }
  put_u32(p, tow_of(g));
  // The full week count since the GPS epoch, not reduced modulo 1024.
  put_u16(p, static_cast<uint16_t>(g / SECONDS_PER_WEEK));
  // An unknown offset goes out as 0; flag 0x08 tells it from a real zero.
  put_u16(p, static_cast<uint16_t>(r.utc_known ? r.utc_offset : 0));
  put_u8(p, flags);
  put_u8(p, static_cast<uint8_t>(t.second));
  put_u8(p, static_cast<uint8_t>(t.minute));
  put_u8(p, static_cast<uint8_t>(t.hour));
  put_u8(p, static_cast<uint8_t>(t.day));
  put_u8(p, static_cast<uint8_t>(t.month));
  put_u16(p, static_cast<uint16_t>(t.year));
  return p;
}

// With nans set only the four measurements turn into NaN; position and status stay valid and the
// length is unchanged.
Packet supplemental_timing(const Receiver& r, bool nans) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  Packet p = sub_report(0xAC);
  put_u8(p, receiver_mode(r));
  put_u8(p, disc_mode(r));
  put_u8(p, r.survey_progress);
  put_u32(p, r.holdover_secs);
  put_u16(p, critical_alarms(r));
  put_u16(p, minor_alarms(r));
  put_u8(p, gps_status(r));
  put_u8(p, disc_activity(r));
  put_u8(p, 0);  // spare status bytes
  put_u8(p, 0);
  put_single(p, nans ? nan : r.shown_pps);
  put_single(p, nans ? nan : r.shown_osc);
  const double span = r.config.max_dac - r.config.min_dac;
  // Scales the voltage linearly to a 20-bit code: 2.5 V in a range of 0 to 5 V gives 524287. The
  // clamp below keeps the conversion to unsigned defined when the voltage lies outside the range.
  const double code = (r.dac - r.config.min_dac) / span * 1048575.0;
  put_u32(p, static_cast<uint32_t>(code < 0 ? 0 : code > 1048575.0 ? 1048575.0 : code));
  put_single(p, nans ? nan : static_cast<float>(r.dac));
  put_single(p, nans ? nan : r.shown_temp);
  double pos[3];
  reported_position(r, pos);
  put_double(p, pos[0]);
  put_double(p, pos[1]);
  put_double(p, pos[2]);
  // PPS quantisation error (ns) and four spare bytes.
  put_single(p, static_cast<float>(25.0 * (hash_uniform(r.settings.seed ^ static_cast<uint64_t>(r.gps_now)) - 0.5)));
  put_u32(p, 0);
  return p;
}

Packet sat_solutions(const Receiver& r) {
  Packet p = sub_report(0xA7);
  put_u8(p, 0);  // floating-point format
  put_u32(p, tow_of(r.gps_now));
  put_single(p, static_cast<float>(r.shown_pps));  // clock bias, ns
  put_single(p, static_cast<float>(r.shown_osc));  // clock bias rate, ppb
  int listed = 0;
  for (int prn = 1; prn <= MAX_PRN && listed < 8; ++prn) {
    if (!r.sky.sat[prn].used) continue;
    // The shift leaves the low six bits to the PRN, so satellites in one second draw different
    // noise, and the same second always repeats its values.
    const double ns = r.shown_pps + 3.0 * hash_gauss(r.settings.seed ^ (static_cast<uint64_t>(r.gps_now) << 6) ^ prn);
    put_u8(p, static_cast<uint8_t>(prn));
    put_single(p, static_cast<float>(ns * 1e-9));
    ++listed;
  }
  // Unused places are filled with PRN 0, so the list is always eight entries of five bytes.
  for (; listed < 8; ++listed) {
    put_u8(p, 0);
    put_single(p, 0.0f);
  }
  return p;
}

void fix_reports(const Receiver& r, std::vector<Packet>& out) {
  double pos[3], xyz[3];
  reported_position(r, pos);
  ecef(pos, xyz);
  // The offset is taken off before the reduction to time of week, so the result wraps into the
  // previous week just after a week starts. A float holds these whole seconds exactly.
  const float when = (r.config.io[2] & 0x01) ? static_cast<float>(tow_of(r.gps_now - r.utc_offset))
                                              : static_cast<float>(tow_of(r.gps_now));
  const double bias = r.shown_pps;  // the clock bias: the PPS offset stands in for it
  const bool dbl = r.config.io[0] & 0x10;
  if (r.config.io[0] & 0x01) {
    Packet p = report(dbl ? 0x83 : 0x42);
    for (double v : xyz) dbl ? put_double(p, v) : put_single(p, static_cast<float>(v));
    // Only the double-precision XYZ report carries the bias; the position report below has it in
    // both precisions.
    if (dbl) put_double(p, bias);
    put_single(p, when);
    out.push_back(p);
  }
  if (r.config.io[0] & 0x02) {
    Packet p = report(dbl ? 0x84 : 0x4A);
    for (double v : pos) dbl ? put_double(p, v) : put_single(p, static_cast<float>(v));
    dbl ? put_double(p, bias) : put_single(p, static_cast<float>(bias));
    put_single(p, when);
    out.push_back(p);
  }
  // A fixed antenna: the velocities are the fixes' noise.
  const uint8_t vel[2] = {0x43, 0x56};
  // Bit 0 of io[1] selects 0x43 and bit 1 selects 0x56. The noise does not depend on k, so both
  // reports carry the same three values in a second.
  for (int k = 0; k < 2; ++k) {
    if (!(r.config.io[1] & (1 << k))) continue;
    Packet p = report(vel[k]);
    for (int i = 0; i < 3; ++i)
      put_single(p, static_cast<float>(0.02 * hash_gauss(r.settings.seed ^ (static_cast<uint64_t>(r.gps_now) * 3 + i))));
    put_single(p, r.shown_osc);
    put_single(p, when);
    out.push_back(p);
  }
}

}  // namespace vdoc::sim
