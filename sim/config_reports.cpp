// The receiver's answers about itself and its settings.
#include <cstring>

#include "sim/gps_time.h"
#include "sim/reports.h"

namespace vdoc::sim {

namespace {

// The text goes out as a length byte and its characters, with no terminating zero. The length has
// to fit one byte, so a text may have at most 255 characters; "tbsim model GPSDO" sends 17 and
// then 17 characters.
void put_text(Packet& p, const char* text) {
  const size_t n = std::strlen(text);
  put_u8(p, static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) put_u8(p, static_cast<uint8_t>(text[i]));
}

// Hashes the run's seed into seven digits: the remainder is 0 to 8999998, so the result lies
// between 1000000 and 9999998. It depends on nothing but the seed, which keeps the number the same
// in the hardware, manufacturing and production reports.
uint32_t serial_number(const Receiver& r) { return 1000000u + static_cast<uint32_t>(mix64(r.settings.seed) % 8999999u); }

}  // namespace

Packet firmware_version(const Receiver&) {
  Packet p = report(0x1C);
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
  // The 0x08 bit stays up until the almanac is complete, which after a cold or factory restart
  // takes 180 s from the moment GPS time is known; minor_alarms shows the same state as 0x0800.
  put_u8(p, r.almanac_complete ? 0x00 : 0x08);
  put_u8(p, 0x01);  // superpackets supported
  return p;
}

Packet io_options(const Receiver& r) {
  Packet p = report(0x55);
  for (uint8_t b : r.config.io) put_u8(p, b);
  return p;
}

Packet last_fix(const Receiver& r) {
  Packet p = report(0x57);
  const bool fixed = r.time_known && r.sky.used > 0;
  put_u8(p, fixed ? 8 : 0);  // source: a regular fix, or none
  put_u8(p, 0);
  put_single(p, fixed ? static_cast<float>(tow_of(r.gps_now)) : 0.0f);
  // The week counts from the GPS epoch without rolling over at 1024: gps_now 1400000000 gives week
  // 2314.
  put_u16(p, fixed ? static_cast<uint16_t>(r.gps_now / SECONDS_PER_WEEK) : 0);
  return p;
}

Packet eeprom_status() {
  Packet p = report(0x5F);
  put_u8(p, 0x11);
  put_u16(p, 0);
  return p;
}

Packet filters(const Receiver& r) {
  Packet p = report(0x70);
  for (uint8_t b : r.config.filters) put_u8(p, b);
  return p;
}

Packet rcvr_config(const Receiver& r) {
  Packet p = report(0xBB);
  // The braces around the literals give every element the type receiver_mode returns, as the
  // loop's list must have a single element type.
  for (uint8_t b : {uint8_t{0x00}, receiver_mode(r), uint8_t{0xFF}, uint8_t{4}, uint8_t{0xFF}}) put_u8(p, b);
  put_single(p, 0.1745f);  // elevation mask, rad
  put_single(p, 4.0f);     // signal mask
  // gps_status tests PDOP against its own literal 12.0, so a change here has to be made there too.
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
  // The year is one byte counted from 2000 here, while hardware_version sends the same date with a
  // 16-bit year.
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
  // Gives 52000 to 52999 from the seed's last three digits: seed 1234 becomes 52234.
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
  // Scales the range min_dac to max_dac onto the 20-bit codes 0 to 1048575; with -5 V to 5 V, 0 V
  // gives 524287.5, cut to 524287. The loop sets r.dac without limits, so the code is clamped
  // before the cast, which is undefined for a double outside the target's range.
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

// p is overwritten even for an unknown type, when it holds just the type byte; callers must test
// the result before sending it.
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
  // Echoes at most 32 bytes, which bounds the answer: a refused body of 40 bytes gives a report
  // body of 33, identifier included.
  for (size_t i = 0; i < refused.body.size() && i < 32; ++i) put_u8(p, refused.body[i]);
  return p;
}

}  // namespace vdoc::sim
