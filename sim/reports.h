// The reports the simulated receiver sends, each built from its state with
// the layout the host reads.
#pragma once
#include "sim/gps_time.h"
#include "sim/receiver.h"

namespace vdoc::sim {

constexpr double WGS84_A = 6378137.0;          // m
constexpr double WGS84_E2 = 0.00669437999014;  // first eccentricity squared

// Frames a report into the receiver's output.
void send(Receiver& r, const Packet& p);

// An empty report, and an 0x8F report with its sub-code.
// Room for the longest report body at once: the fields are appended one
// by one, and a growing body would move several times per report.
constexpr size_t REPORT_ROOM = 96;
inline Packet report(uint8_t id) {
  Packet p{id, {}};
  p.body.reserve(REPORT_ROOM);
  return p;
}
inline Packet sub_report(uint8_t sub) {
  Packet p = report(0x8F);
  p.body.push_back(sub);
  return p;
}
inline uint32_t tow_of(int64_t gps_second) { return static_cast<uint32_t>(gps_second % SECONDS_PER_WEEK); }

// Once a second.
Packet primary_timing(const Receiver& r);                  // 0x8F-AB
Packet supplemental_timing(const Receiver& r, bool nans);  // 0x8F-AC
Packet sat_solutions(const Receiver& r);                   // 0x8F-A7
// The fix reports the I/O options ask for (0x83, 0x84, 0x42, 0x4A, 0x43, 0x56).
void fix_reports(const Receiver& r, std::vector<Packet>& out);

// Answers. Per-satellite answers add one packet per satellite to out.
Packet firmware_version(const Receiver& r);  // 0x1C-81
Packet hardware_version(const Receiver& r);  // 0x1C-83
Packet software_version();                   // 0x45
Packet health(const Receiver& r);            // 0x46
Packet machine_status(const Receiver& r);    // 0x4B
Packet signal_levels(const Receiver& r);     // 0x47
Packet almanac_health(const Receiver& r);    // 0x49
Packet io_options(const Receiver& r);        // 0x55
Packet last_fix(const Receiver& r);          // 0x57
Packet sat_system_data(uint8_t type, uint8_t prn);  // 0x58, no data held
Packet sat_enable_health(const Receiver& r, uint8_t operation);  // 0x59
void raw_measurements(const Receiver& r, uint8_t prn, std::vector<Packet>& out);    // 0x5A
void ephemeris_status(const Receiver& r, uint8_t prn, std::vector<Packet>& out);    // 0x5B
void tracking_status(const Receiver& r, uint8_t prn, std::vector<Packet>& out);     // 0x5C
Packet eeprom_status();                      // 0x5F-11
Packet all_in_view(const Receiver& r);       // 0x6D
Packet filters(const Receiver& r);           // 0x70
Packet rcvr_config(const Receiver& r);       // 0xBB
Packet port_config(uint8_t port);            // 0xBC
Packet datum();                              // 0x8F-15
Packet mfg_params(const Receiver& r);        // 0x8F-41
Packet production_params(const Receiver& r); // 0x8F-42
Packet pps_config(const Receiver& r);        // 0x8F-4A
Packet dac_settings(const Receiver& r);      // 0x8F-A0
Packet osc_sense(const Receiver& r);         // 0x8F-A1
Packet timing_mode(const Receiver& r);       // 0x8F-A2
Packet broadcast_masks(const Receiver& r);   // 0x8F-A5
bool disc_params(const Receiver& r, uint8_t type, Packet& p);  // 0x8F-A8; false for an unknown type
Packet survey_params(const Receiver& r);     // 0x8F-A9
Packet unparsable(const Packet& refused);    // 0x13

}  // namespace vdoc::sim
