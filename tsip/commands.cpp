/*
 * Turns each receiver command into an identifier and a payload and passes them to the packet
 * writer. Commands made only of bytes go through send_packet; those with wider fields call begin,
 * append the fields in wire order and close with packet_finish, which frames and sends the whole
 * packet. The packet being built sits in the shared tsip_state, so one must be finished before the
 * next begins. No function here waits for or returns a reply.
 */
#include "tsip/commands.h"

#include <initializer_list>

#include "tsip/writer.h"

namespace vdoc {

namespace {

constexpr uint8_t ID_8E = 0x8E;  // the receiver's timing-specific command packet

// Begins a packet and sends its leading payload bytes.
void begin(uint8_t id, std::initializer_list<uint8_t> bytes) {
  // Resets the payload length, so bytes of a packet that was never finished are dropped.
  packet_begin(id);
  for (uint8_t b : bytes) send_escaped_byte(b);
}

// A whole packet whose payload is only bytes.
void send_packet(uint8_t id, std::initializer_list<uint8_t> bytes) {
  begin(id, bytes);
  packet_finish();
}

// The three values go out as given, four bytes each, for a 12-byte payload; units are the caller's
// concern.
void send_three_singles(uint8_t id, float a, float b, float c) {
  packet_begin(id);
  send_single(a);
  send_single(b);
  send_single(c);
  packet_finish();
}

}  // namespace

void request_firmware_version() { send_packet(0x1C, {0x01}); }
void request_hardware_version() { send_packet(0x1C, {0x03}); }
void cold_reset() { send_packet(0x1E, {0x4B}); }
void factory_reset() { send_packet(0x1E, {0x46}); }
void request_software_version() { send_packet(0x1F, {}); }
void request_almanac(uint8_t sat) { send_packet(0x20, {sat}); }
void request_sat_selection() { send_packet(0x24, {}); }
void warm_reset() { send_packet(0x25, {}); }
void request_health() { send_packet(0x26, {}); }
void request_signal_levels() { send_packet(0x27, {}); }
void request_almanac_health() { send_packet(0x29, {}); }
void set_initial_xyz(float x, float y, float z) { send_three_singles(0x31, x, y, z); }
void set_initial_lla(float lat, float lon, float alt) { send_three_singles(0x32, lat, lon, alt); }
void select_one_sat(uint8_t sat) { send_packet(0x34, {sat}); }
void request_io_options() { send_packet(0x35, {}); }
// Shares identifier 0x35 with request_io_options: an empty payload asks, four bytes set.
void set_io_options(uint8_t position, uint8_t velocity, uint8_t timing, uint8_t aux) {
  send_packet(0x35, {position, velocity, timing, aux});
}
void request_last_fix() { send_packet(0x37, {}); }
void request_sat_system_data(uint8_t data_type, uint8_t sat) { send_packet(0x38, {0x01, data_type, sat}); }
void sat_health_command(uint8_t operation, uint8_t sat) { send_packet(0x39, {operation, sat}); }
// Sends two separate packets, one per operation.
void request_sat_health() {
  sat_health_command(0x03, 0x00);  // enable/disable states of all satellites
  sat_health_command(0x06, 0x00);  // heed/ignore health states of all satellites
}
void request_raw_measurement(uint8_t sat) { send_packet(0x3A, {sat}); }
void request_ephemeris_status(uint8_t sat) { send_packet(0x3B, {sat}); }
void request_tracking_status(uint8_t sat) { send_packet(0x3C, {sat}); }
void request_eeprom_status() { send_packet(0x3F, {0x11}); }
void request_filters() { send_packet(0x70, {}); }
void set_filters(uint8_t pv, uint8_t stat, uint8_t alt, uint8_t kalman) { send_packet(0x70, {pv, stat, alt, kalman}); }
void request_rcvr_config() { send_packet(0xBB, {0x00}); }
void request_port_config(uint8_t port) { send_packet(0xBC, {port}); }
void request_datum() { send_packet(ID_8E, {0x15}); }
void send_8e_26() { send_packet(ID_8E, {0x26}); }
void request_mfg_params() { send_packet(ID_8E, {0x41}); }
void request_production_params() { send_packet(ID_8E, {0x42}); }
void revert_segment(uint8_t segment) { send_packet(ID_8E, {0x45, segment}); }
void request_pps_config() { send_packet(ID_8E, {0x4A}); }
// The payload is 16 bytes: four single bytes, the delay as an eight-byte double, then the
// threshold as a four-byte single. Changing a type or the order shifts every later field.
void set_pps_config(uint8_t enable, uint8_t polarity, double cable_delay_s, float threshold) {
  begin(ID_8E, {0x4A, enable, 0x00, polarity});
  send_double(cable_delay_s);
  send_single(threshold);
  packet_finish();
}
void save_segments(uint8_t segment) { send_packet(ID_8E, {0x4C, segment}); }
void request_dac() { send_packet(ID_8E, {0xA0}); }
// The byte after 0xA0 tells the value's form: 0x00 here for a single in volts, 0x01 in
// set_dac_value for an integer.
void set_dac_voltage(float volts) {
  begin(ID_8E, {0xA0, 0x00});
  send_single(volts);
  packet_finish();
}
void set_dac_value(uint32_t value) {
  begin(ID_8E, {0xA0, 0x01});
  send_u32(value);
  packet_finish();
}
void request_osc_sense() { send_packet(ID_8E, {0xA1}); }
void set_osc_sense(uint8_t edge) { send_packet(ID_8E, {0xA1, edge}); }
void request_time_ref() { send_packet(ID_8E, {0xA2}); }
void set_time_ref(uint8_t ref) { send_packet(ID_8E, {0xA2, ref}); }
void discipline_command(uint8_t command) { send_packet(ID_8E, {0xA3, command}); }
void set_test_mode() { send_packet(ID_8E, {0xA4, 0x00}); }
void request_broadcast_mask() { send_packet(ID_8E, {0xA5}); }
// Each mask goes high byte first, so 0x0055 is sent as 0x00, 0x55.
void set_broadcast_mask(uint16_t mask0, uint16_t mask1) {
  begin(ID_8E, {0xA5});
  send_u16(mask0);
  send_u16(mask1);
  packet_finish();
}
void start_survey() { send_packet(ID_8E, {0xA6, 0x00}); }
void request_disc_params(uint8_t type) { send_packet(ID_8E, {0xA8, type}); }
// values must hold at least count floats. With a count of zero or less the loop sends nothing, and
// the packet equals that of request_disc_params.
void set_disc_params(uint8_t type, const float* values, int count) {
  begin(ID_8E, {0xA8, type});
  for (int i = 0; i < count; ++i) send_single(values[i]);
  packet_finish();
}
void request_survey_params() { send_packet(ID_8E, {0xA9}); }
void set_survey_params(uint8_t enable, uint8_t save, uint32_t fixes) {
  begin(ID_8E, {0xA9, enable, save});
  send_u32(fixes);
  // A fixed zero word follows the fix count, making the payload 11 bytes: three single bytes and
  // two four-byte words.
  send_u32(0);
  packet_finish();
}
void request_primary_timing() { send_packet(ID_8E, {0xAB}); }
void request_supplemental_timing() { send_packet(ID_8E, {0xAC}); }

}  // namespace vdoc
