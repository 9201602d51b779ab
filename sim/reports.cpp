/*
 * Turns the state of the simulated receiver into TSIP reports: a builder starts a packet with its
 * report number, or with 0x8F and a sub-code, then appends the fields in the order they go out.
 * The builders read the receiver as const, and the noise they add is hashed from the seed and the
 * GPS second, so asking twice within a second repeats it and advances no generator. Reports that
 * may come several times or not at all are appended to a vector. Only send changes the receiver,
 * by framing a packet into its output.
 */
#include "sim/reports.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "sim/gps_time.h"
#include "sim/life.h"

namespace vdoc::sim {

namespace {

constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_E2 = 0.00669437999014;

Packet report(uint8_t id) { return Packet{id, {}}; }

Packet sub_report(uint8_t sub) {
  Packet p{0x8F, {}};
  put_u8(p, sub);
  return p;
}

// Writes a length byte and then the characters, with no terminating zero. The text has to stay
// within 255 characters for the length byte to cover it.
void put_text(Packet& p, const char* text) {
  const size_t n = std::strlen(text);
  put_u8(p, static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) put_u8(p, static_cast<uint8_t>(text[i]));
}

// Second of the GPS week, 0 to 604799. The argument must not be negative: the remainder would be
// negative too and turn into a huge unsigned number.
uint32_t tow_of(int64_t gps_second) { return static_cast<uint32_t>(gps_second % SECONDS_PER_WEEK); }

// Gives 1000000 to 9999998, always seven digits. It depends on the seed alone, so the reports that
// carry a serial number agree with each other.
uint32_t serial_number(const Receiver& r) { return 1000000u + static_cast<uint32_t>(mix64(r.settings.seed) % 8999999u); }

// Signal in the units the I/O options ask for: dB-Hz, or amplitude measurement units.
float signal_units(const Receiver& r, int prn) {
  const float db = sky_signal_dbhz(r.sky, prn, r.gps_now);
  // The amplitude scale has 21 dB-Hz as 1 and grows tenfold per 20 dB, so 41 dB-Hz gives 10.
  return (r.config.io[3] & 0x08) ? db : static_cast<float>(std::pow(10.0, (db - 21.0) / 20.0));
}

// A request for PRN 0 means all satellites; a number above MAX_PRN simply matches none.
bool wanted(uint8_t asked, int prn) { return asked == 0 || asked == prn; }

// Geodetic latitude and longitude in radians and height in metres to earth-centred x, y, z in
// metres. n is the ellipsoid's radius of curvature at that latitude; the factor 1 - e2 flattens z.
// At latitude 0, longitude 0, height 0 the result is (6378137, 0, 0), and at the pole z is about
// 6356752.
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
  // The low two bits repeat the configured mode; bits 2 and 3 are set while the time or the UTC
  // offset is still unknown.
  uint8_t flags = r.config.timing_mode & 0x03;
  if (!r.time_known) flags |= 0x04;
  if (!r.utc_known) flags |= 0x08;
  CivilTime t;
  // The date is given in UTC only when it is asked for and can be computed. Otherwise it is GPS
  // time, although bit 0 still shows the request; the host has to look at bits 2 and 3 as well.
  if ((flags & 0x01) && r.utc_known && r.time_known) {
    // The inserted second has no civil time of its own. Stepping back one second keeps the date
    // and minute of the old day, and the second is then set to 60: where the plain sum would give
    // 1 January 00:00:00, this gives 31 December 23:59:60.
    if (g == r.leap_at) {
      t = civil_from_unix(g - 1 - r.utc_offset + GPS_EPOCH_UNIX);
      t.second = 60;
    } else {
      t = civil_from_unix(g - r.utc_offset + GPS_EPOCH_UNIX);
    }
  } else {
    t = civil_from_unix(g + GPS_EPOCH_UNIX);
  }
  // The week and the second of the week come from the same count g in GPS time, whatever scale the
  // date fields use.
  put_u32(p, tow_of(g));
  put_u16(p, static_cast<uint16_t>(g / SECONDS_PER_WEEK));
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

// With nans set, the four measured singles (PPS, oscillator, DAC value, temperature) become NaN
// while the integers and the position stay real, so the packet keeps its length and layout. The
// quantisation error is uniform noise from -12.5 to just under 12.5 ns.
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
  // Scales the DAC value to a 20-bit code, where 1048575 is 2^20 - 1. With limits 0 and 5, a value
  // of 2.5 gives 524287.5, sent as 524287.
  const double code = (r.dac - r.config.min_dac) / span * 1048575.0;
  // The clamp has to come before the cast, because converting a negative or too large double to an
  // unsigned integer is undefined.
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
  // Takes the used satellites in PRN order and stops at eight; further ones are left out.
  for (int prn = 1; prn <= MAX_PRN && listed < 8; ++prn) {
    if (!r.sky.sat[prn].used) continue;
    // Each satellite scatters around the shown PPS offset by 3 ns (one sigma). Shifting the second
    // by six bits keeps PRNs below 64 clear of it, so no two satellites or seconds share a key.
    const double ns = r.shown_pps + 3.0 * hash_gauss(r.settings.seed ^ (static_cast<uint64_t>(r.gps_now) << 6) ^ prn);
    put_u8(p, static_cast<uint8_t>(prn));
    put_single(p, static_cast<float>(ns * 1e-9));
    ++listed;
  }
  // The report always has eight slots; PRN 0 with a zero bias fills the free ones.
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
  // The offset is subtracted before the remainder is taken, so the time wraps into the previous
  // week properly: second 5 of a week with an offset of 14 gives 604791. A float holds whole
  // numbers up to 2^24, so the second of the week stays exact.
  const float when = (r.config.io[2] & 0x01) ? static_cast<float>(tow_of(r.gps_now - r.utc_offset))
                                              : static_cast<float>(tow_of(r.gps_now));
  const double bias = r.shown_pps;  // m of clock bias are not shown anywhere; ns will do
  const bool dbl = r.config.io[0] & 0x10;
  // Bits 0 and 1 of the first option byte ask for the Cartesian and the geodetic position
  // independently, so one call can add both; bit 4 picks double or single precision for either.
  if (r.config.io[0] & 0x01) {
    Packet p = report(dbl ? 0x83 : 0x42);
    for (double v : xyz) dbl ? put_double(p, v) : put_single(p, static_cast<float>(v));
    // The single-precision Cartesian report has no clock bias field, unlike the geodetic one,
    // which carries the bias in both precisions.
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
  for (int k = 0; k < 2; ++k) {
    // Bit k of the second option byte asks for the velocity report vel[k].
    if (!(r.config.io[1] & (1 << k))) continue;
    Packet p = report(vel[k]);
    // Multiplying the second by three gives each axis its own number: second t uses 3t to 3t + 2,
    // which no other second uses.
    for (int i = 0; i < 3; ++i)
      put_single(p, static_cast<float>(0.02 * hash_gauss(r.settings.seed ^ (static_cast<uint64_t>(r.gps_now) * 3 + i))));
    put_single(p, r.shown_osc);
    put_single(p, when);
    out.push_back(p);
  }
}

Packet firmware_version(const Receiver&) {
  Packet p = report(0x1C);
  // The leading 0x81 is the sub-code that marks the firmware form of report 0x1C; the hardware
  // form has 0x83 in the same place.
  for (uint8_t b : {0x81, 0x00, 0x03, 0x00, 0x01, 0x06, 0x0C}) put_u8(p, b);  // 3.0 build 1, 12 June
  put_u16(p, 2008);
  put_text(p, "tbsim disciplined oscillator");
  return p;
}

Packet hardware_version(const Receiver& r) {
  Packet p = report(0x1C);
  put_u8(p, 0x83);
  put_u32(p, serial_number(r));
  put_u8(p, 17);  // build day, month
  put_u8(p, 3);
  put_u16(p, 2008);
  put_u8(p, 9);  // build hour
  put_u16(p, 3001);
  put_text(p, "tbsim model GPSDO");
  return p;
}

Packet software_version() {
  Packet p = report(0x45);
  for (uint8_t b : {3, 0, 6, 12, 8, 11, 4, 11, 3, 8}) put_u8(p, b);
  return p;
}

Packet health(const Receiver& r) {
  Packet p = report(0x46);
  put_u8(p, gps_status(r));
  put_u8(p, r.antenna_open ? 0x10 : 0x00);
  return p;
}

Packet machine_status(const Receiver& r) {
  Packet p = report(0x4B);
  put_u8(p, 0x5A);
  // Bit 3 stays set until the almanac is complete.
  put_u8(p, r.almanac_complete ? 0x00 : 0x08);
  put_u8(p, 0x01);  // superpackets supported
  return p;
}

Packet signal_levels(const Receiver& r) {
  Packet p = report(0x47);
  // The count goes out ahead of the pairs, so sky.tracked must equal the number of satellites
  // whose channel is 0 or more; a negative channel means not tracked.
  put_u8(p, static_cast<uint8_t>(r.sky.tracked));
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    if (r.sky.sat[prn].channel < 0) continue;
    put_u8(p, static_cast<uint8_t>(prn));
    put_single(p, signal_units(r, prn));
  }
  return p;
}

Packet almanac_health(const Receiver& r) {
  Packet p = report(0x49);
  // One byte per satellite without its PRN, so the place in the body identifies it and none may be
  // skipped.
  for (int prn = 1; prn <= MAX_PRN; ++prn) put_u8(p, r.sky.sat[prn].exists ? 0x00 : 0x3F);
  return p;
}

Packet io_options(const Receiver& r) {
  Packet p = report(0x55);
  for (uint8_t b : r.config.io) put_u8(p, b);
  return p;
}

Packet last_fix(const Receiver& r) {
  Packet p = report(0x57);
  // Without a known time or a used satellite, the source, time and week all go out as zero.
  const bool fixed = r.time_known && r.sky.used > 0;
  put_u8(p, fixed ? 8 : 0);  // source: a regular fix, or none
  put_u8(p, 0);
  put_single(p, fixed ? static_cast<float>(tow_of(r.gps_now)) : 0.0f);
  put_u16(p, fixed ? static_cast<uint16_t>(r.gps_now / SECONDS_PER_WEEK) : 0);
  return p;
}

Packet sat_system_data(uint8_t type, uint8_t prn) {
  Packet p = report(0x58);
  // The braces around the numbers matter: a braced list in a range-for needs one element type, and
  // plain ints would clash with type and prn.
  for (uint8_t b : {uint8_t{2}, type, prn, uint8_t{0}}) put_u8(p, b);
  return p;
}

Packet sat_enable_health(const Receiver& r, uint8_t operation) {
  Packet p = report(0x59);
  put_u8(p, operation);
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    const SatView& s = r.sky.sat[prn];
    // The bytes are inverted: 1 means disabled for operation 3, and health ignored for any other
    // operation.
    put_u8(p, operation == 3 ? !s.enabled : !s.heed_health);
  }
  return p;
}

void raw_measurements(const Receiver& r, uint8_t prn_asked, std::vector<Packet>& out) {
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    if (r.sky.sat[prn].channel < 0 || !wanted(prn_asked, prn)) continue;
    Packet p = report(0x5A);
    put_u8(p, static_cast<uint8_t>(prn));
    put_single(p, 1000.0f);
    put_single(p, signal_units(r, prn));
    put_single(p, sky_code_phase(r.sky, prn));
    put_single(p, sky_doppler(r.sky, prn, r.freq));
    put_double(p, static_cast<double>(tow_of(r.gps_now)));
    out.push_back(p);
  }
}

void ephemeris_status(const Receiver& r, uint8_t prn_asked, std::vector<Packet>& out) {
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    const SatView& s = r.sky.sat[prn];
    if (!s.ephemeris || !wanted(prn_asked, prn)) continue;
    Packet p = report(0x5B);
    put_u8(p, static_cast<uint8_t>(prn));
    put_single(p, static_cast<float>(tow_of(s.eph_time)));
    put_u8(p, 0);  // healthy
    put_u8(p, static_cast<uint8_t>(s.eph_time / 7200 + prn));  // issue of data
    // End of the two-hour block in which the ephemeris was taken: second 10000 of a week falls in
    // the block from 7200, so this is 14400. The issue number above rests on the same block and
    // changes with it.
    put_single(p, static_cast<float>(tow_of(s.eph_time / 7200 * 7200 + 7200)));
    put_u8(p, 0);
    put_single(p, 2.0f + static_cast<float>(prn % 3));  // user range accuracy, m
    out.push_back(p);
  }
}

void tracking_status(const Receiver& r, uint8_t prn_asked, std::vector<Packet>& out) {
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    const SatView& s = r.sky.sat[prn];
    if (s.channel < 0 || !wanted(prn_asked, prn)) continue;
    Packet p = report(0x5C);
    put_u8(p, static_cast<uint8_t>(prn));
    put_u8(p, static_cast<uint8_t>(s.channel << 3));
    put_u8(p, 1);  // acquired
    put_u8(p, s.ephemeris ? 1 : 0);
    put_single(p, signal_units(r, prn));
    put_single(p, static_cast<float>(tow_of(r.gps_now)));
    put_single(p, static_cast<float>(s.elevation));
    put_single(p, static_cast<float>(s.azimuth));
    for (uint8_t b : {uint8_t{0}, uint8_t{1}, uint8_t{0}, uint8_t{s.ephemeris ? uint8_t{0} : uint8_t{1}}}) put_u8(p, b);
    out.push_back(p);
  }
}

Packet eeprom_status() {
  Packet p = report(0x5F);
  put_u8(p, 0x11);
  put_u16(p, 0);
  return p;
}

Packet all_in_view(const Receiver& r) {
  Packet p = report(0x6D);
  // 5 is a clock-only fix at the saved position, possible with a single satellite; 4 is a full
  // position fix, which needs four satellites. While a survey runs or no position is saved, fewer
  // than four count as no fix.
  const uint8_t dimension = r.sky.used == 0 ? 0 : (r.position_saved && !r.surveying) ? 5 : r.sky.used >= 4 ? 4 : 0;
  const int listed = r.sky.tracked > 15 ? 15 : r.sky.tracked;
  // The count shares a byte with the fix dimension and has only the upper four bits, hence the
  // limit of 15. Eight satellites with dimension 5 give 0x85.
  put_u8(p, static_cast<uint8_t>(dimension | listed << 4));
  put_single(p, static_cast<float>(r.sky.pdop));
  put_single(p, static_cast<float>(r.sky.hdop));
  put_single(p, static_cast<float>(r.sky.vdop));
  put_single(p, static_cast<float>(r.sky.tdop));
  int n = 0;
  for (int prn = 1; prn <= MAX_PRN && n < listed; ++prn) {
    const SatView& s = r.sky.sat[prn];
    if (s.channel < 0) continue;
    // A tracked satellite that is not used is listed with a negative PRN, in two's complement: 7
    // goes out as 0xF9.
    put_u8(p, static_cast<uint8_t>(s.used ? prn : -prn));
    ++n;
  }
  return p;
}

Packet filters(const Receiver& r) {
  Packet p = report(0x70);
  for (uint8_t b : r.config.filters) put_u8(p, b);
  return p;
}

Packet rcvr_config(const Receiver& r) {
  Packet p = report(0xBB);
  for (uint8_t b : {uint8_t{0x00}, receiver_mode(r), uint8_t{0xFF}, uint8_t{4}, uint8_t{0xFF}}) put_u8(p, b);
  // The angle is 10 degrees. Apart from the receiver mode, this report is fixed and does not
  // follow the configuration.
  put_single(p, 0.1745f);  // elevation mask, rad
  put_single(p, 4.0f);     // signal mask
  put_single(p, 12.0f);    // PDOP mask
  put_single(p, 6.0f);     // PDOP switch
  put_u8(p, 0xFF);
  put_u8(p, 1);  // foliage mode
  for (int i = 0; i < 17; ++i) put_u8(p, 0xFF);
  return p;
}

Packet port_config(uint8_t port) {
  Packet p = report(0xBC);
  // 9600 baud in and out, 8 data bits, no parity, 1 stop bit, TSIP.
  for (uint8_t b : {port, uint8_t{7}, uint8_t{7}, uint8_t{3}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{2}, uint8_t{2},
                    uint8_t{0}})
    put_u8(p, b);
  return p;
}

Packet datum() {
  Packet p = sub_report(0x15);
  put_u16(p, 0);  // WGS-84
  for (double v : {0.0, 0.0, 0.0, WGS84_A, WGS84_E2}) put_double(p, v);
  return p;
}

Packet mfg_params(const Receiver& r) {
  Packet p = sub_report(0x41);
  put_u16(p, 45);
  put_u32(p, serial_number(r));
  for (uint8_t b : {8, 3, 17, 9}) put_u8(p, b);  // 2008-03-17, 09:00
  put_single(p, static_cast<float>(r.osc_base));
  put_u16(p, 0);
  return p;
}

Packet production_params(const Receiver& r) {
  Packet p = sub_report(0x42);
  put_u8(p, 0);
  put_u8(p, 0);
  put_u16(p, 45);
  put_u32(p, serial_number(r));
  put_u32(p, 52000 + static_cast<uint32_t>(r.settings.seed % 1000));
  for (int i = 0; i < 3; ++i) put_u16(p, 0);
  return p;
}

Packet pps_config(const Receiver& r) {
  Packet p = sub_report(0x4A);
  put_u8(p, r.config.pps_enable);
  put_u8(p, 0);
  put_u8(p, r.config.pps_polarity);
  put_double(p, r.config.cable_delay);
  put_single(p, r.config.bias_threshold);
  return p;
}

Packet dac_settings(const Receiver& r) {
  Packet p = sub_report(0xA0);
  // Must stay the same formula as in supplemental_timing, or the two reports would show different
  // codes for one DAC value. The 20 bits stated below match its full scale.
  const double code = (r.dac - r.config.min_dac) / (r.config.max_dac - r.config.min_dac) * 1048575.0;
  put_u32(p, static_cast<uint32_t>(code < 0 ? 0 : code > 1048575.0 ? 1048575.0 : code));
  put_single(p, static_cast<float>(r.dac));
  put_u8(p, 20);  // bits
  put_u8(p, 0);   // offset binary
  put_single(p, r.config.min_dac);
  put_single(p, r.config.max_dac);
  return p;
}

Packet osc_sense(const Receiver& r) {
  Packet p = sub_report(0xA1);
  put_u8(p, r.config.osc_edge);
  return p;
}

Packet timing_mode(const Receiver& r) {
  Packet p = sub_report(0xA2);
  put_u8(p, r.config.timing_mode);
  return p;
}

Packet broadcast_masks(const Receiver& r) {
  Packet p = sub_report(0xA5);
  put_u16(p, r.config.mask0);
  put_u16(p, r.config.mask1);
  return p;
}

// For an unknown type p has already been overwritten with the sub-code and the type, so the caller
// must not send it when the result is false.
bool disc_params(const Receiver& r, uint8_t type, Packet& p) {
  const Config& c = r.config;
  p = sub_report(0xA8);
  put_u8(p, type);
  switch (type) {
    case 0: put_single(p, c.time_constant); put_single(p, c.damping); return true;
    case 1: put_single(p, c.efc_gain); put_single(p, c.min_dac); put_single(p, c.max_dac); return true;
    case 2: put_single(p, c.jam_threshold); put_single(p, c.max_freq_offset); return true;
    case 3: put_single(p, c.initial_dac); return true;
    default: return false;
  }
}

Packet survey_params(const Receiver& r) {
  Packet p = sub_report(0xA9);
  put_u8(p, r.config.survey_enable);
  put_u8(p, r.config.survey_save);
  put_u32(p, r.config.survey_length);
  put_u32(p, 0);
  return p;
}

Packet unparsable(const Packet& refused) {
  Packet p = report(0x13);
  put_u8(p, refused.id);
  // Echoes at most 32 bytes of the refused body, so an overlong packet does not produce an
  // overlong answer.
  for (size_t i = 0; i < refused.body.size() && i < 32; ++i) put_u8(p, refused.body[i]);
  return p;
}

}  // namespace vdoc::sim
