// The receiver's answers about its satellites.
#include <cmath>

#include "sim/reports.h"

namespace vdoc::sim {

namespace {

// Signal in the units the I/O options ask for: dB-Hz, or amplitude measurement units.
float signal_units(const Receiver& r, int prn) {
  const float db = sky_signal_dbhz(r.sky, prn, r.gps_now);
  // Bit 3 of the fourth option byte selects dB-Hz. Otherwise the value is a ratio to 21 dB-Hz: 27
  // dB-Hz gives about 2.
  return (r.config.io[3] & 0x08) ? db : static_cast<float>(std::pow(10.0, (db - 21.0) / 20.0));
}

bool wanted(uint8_t asked, int prn) { return asked == 0 || asked == prn; }

}  // namespace

Packet signal_levels(const Receiver& r) {
  Packet p = report(0x47);
  put_u8(p, static_cast<uint8_t>(r.sky.tracked));
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    // Has to select exactly the satellites that sky.tracked counts, since the count was written
    // first.
    if (r.sky.sat[prn].channel < 0) continue;
    put_u8(p, static_cast<uint8_t>(prn));
    put_single(p, signal_units(r, prn));
  }
  return p;
}

Packet almanac_health(const Receiver& r) {
  Packet p = report(0x49);
  // 0x3F, all six health bits set, marks a satellite that does not exist.
  for (int prn = 1; prn <= MAX_PRN; ++prn) put_u8(p, r.sky.sat[prn].exists ? 0x00 : 0x3F);
  return p;
}

Packet sat_system_data(uint8_t type, uint8_t prn) {
  Packet p = report(0x58);
  for (uint8_t b : {uint8_t{2}, type, prn, uint8_t{0}}) put_u8(p, b);
  return p;
}

Packet sat_enable_health(const Receiver& r, uint8_t operation) {
  Packet p = report(0x59);
  put_u8(p, operation);
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    const SatView& s = r.sky.sat[prn];
    // Operation 3 lists the enable switches and any other value the health switches, both
    // inverted, so a satellite in its normal state reads 0.
    put_u8(p, operation == 3 ? !s.enabled : !s.heed_health);
  }
  return p;
}

void raw_measurements(const Receiver& r, uint8_t prn_asked, std::vector<Packet>& out) {
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    // Asking for one satellite that is not tracked adds no packet at all; a caller that owes the
    // host an answer has to check whether out has grown.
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
    // Counts two-hour blocks, shifted by the PRN so that satellites differ, and keeps the low
    // eight bits, so it wraps after 256 blocks.
    put_u8(p, static_cast<uint8_t>(s.eph_time / 7200 + prn));  // issue of data
    // The integer division drops the part of the block already passed. In the last block of a week
    // the sum reaches 604800, which tow_of turns into 0.
    put_single(p, static_cast<float>(tow_of(s.eph_time / 7200 * 7200 + 7200)));
    put_u8(p, 0);
    // Gives 2, 3 or 4 m, fixed for each satellite.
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
    // The channel sits above the low three bits, which stay zero: channel 2 goes out as 16.
    put_u8(p, static_cast<uint8_t>(s.channel << 3));
    put_u8(p, 1);  // acquired
    put_u8(p, s.ephemeris ? 1 : 0);
    put_single(p, signal_units(r, prn));
    put_single(p, static_cast<float>(tow_of(r.gps_now)));
    put_single(p, static_cast<float>(s.elevation));
    put_single(p, static_cast<float>(s.azimuth));
    // The last byte is 1 while the satellite has no ephemeris, the opposite of the flag sent
    // earlier in the packet.
    for (uint8_t b : {uint8_t{0}, uint8_t{1}, uint8_t{0}, uint8_t{s.ephemeris ? uint8_t{0} : uint8_t{1}}}) put_u8(p, b);
    out.push_back(p);
  }
}

Packet all_in_view(const Receiver& r) {
  Packet p = report(0x6D);
  // The order of the tests matters: no used satellite gives 0 even with a saved position, and a
  // saved position gives 5 even when four or more are used.
  const uint8_t dimension = r.sky.used == 0 ? 0 : (r.position_saved && !r.surveying) ? 5 : r.sky.used >= 4 ? 4 : 0;
  const int listed = r.sky.tracked > 15 ? 15 : r.sky.tracked;
  put_u8(p, static_cast<uint8_t>(dimension | listed << 4));
  put_single(p, static_cast<float>(r.sky.pdop));
  put_single(p, static_cast<float>(r.sky.hdop));
  put_single(p, static_cast<float>(r.sky.vdop));
  put_single(p, static_cast<float>(r.sky.tdop));
  int n = 0;
  // Stops at the listed count, so the PRNs that follow always fit the number in the first byte;
  // with more than 15 tracked, the highest PRNs are dropped.
  for (int prn = 1; prn <= MAX_PRN && n < listed; ++prn) {
    const SatView& s = r.sky.sat[prn];
    if (s.channel < 0) continue;
    put_u8(p, static_cast<uint8_t>(s.used ? prn : -prn));
    ++n;
  }
  return p;
}

}  // namespace vdoc::sim
