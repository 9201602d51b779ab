// Every command the program can send, one operation each.
#pragma once
#include <cstdint>

namespace vdoc {

// The receiver's bias-uncertainty threshold sent with the PPS settings.
constexpr float bias_threshold = 300.0f;

// Arguments of set_time_ref.
constexpr uint8_t TIME_REF_GPS = 0x00;
constexpr uint8_t TIME_REF_UTC = 0x03;

// Arguments of discipline_command.
constexpr uint8_t DISC_JAM_SYNC = 0;
// The value is sent unchanged as the last payload byte, so it must stay equal to the code on the
// wire; 1 has no name here.
constexpr uint8_t DISC_HOLDOVER_ON = 2;
constexpr uint8_t DISC_HOLDOVER_OFF = 3;
constexpr uint8_t DISC_DISABLE = 4;
constexpr uint8_t DISC_ENABLE = 5;

// save_segments with this segment saves the whole configuration.
constexpr uint8_t ALL_SEGMENTS = 0xFF;

void request_firmware_version();
void request_hardware_version();
void cold_reset();
void factory_reset();
void request_software_version();
void request_almanac(uint8_t sat);
void request_sat_selection();
void warm_reset();
void request_health();
void request_signal_levels();
void request_almanac_health();
void set_initial_xyz(float x, float y, float z);
void set_initial_lla(float lat, float lon, float alt);
void select_one_sat(uint8_t sat);
void request_io_options();
void set_io_options(uint8_t position, uint8_t velocity, uint8_t timing, uint8_t aux);
void request_last_fix();
void request_sat_system_data(uint8_t data_type, uint8_t sat);
void sat_health_command(uint8_t operation, uint8_t sat);
void request_sat_health();
void request_raw_measurement(uint8_t sat);
void request_ephemeris_status(uint8_t sat);
void request_tracking_status(uint8_t sat);
void request_eeprom_status();
void request_filters();
void set_filters(uint8_t pv, uint8_t stat, uint8_t alt, uint8_t kalman);
void request_rcvr_config();
void request_port_config(uint8_t port);
void request_datum();
void send_8e_26();
void request_mfg_params();
void request_production_params();
void revert_segment(uint8_t segment);
void request_pps_config();
void set_pps_config(uint8_t enable, uint8_t polarity, double cable_delay_s, float threshold);
void save_segments(uint8_t segment);
void request_dac();
void set_dac_voltage(float volts);
void set_dac_value(uint32_t value);
void request_osc_sense();
void set_osc_sense(uint8_t edge);
void request_time_ref();
void set_time_ref(uint8_t ref);  // 0x00 GPS, 0x03 UTC
void discipline_command(uint8_t command);  // 0 jam sync, 2/3 holdover in/out, 4/5 disciplining off/on
void set_test_mode();
void request_broadcast_mask();
void set_broadcast_mask(uint16_t mask0, uint16_t mask1);
void start_survey();
void request_disc_params(uint8_t type);
// One group of disciplining parameters: its type, then its values as singles.
void set_disc_params(uint8_t type, const float* values, int count);
void request_survey_params();
void set_survey_params(uint8_t enable, uint8_t save, uint32_t fixes);
void request_primary_timing();
void request_supplemental_timing();

}  // namespace vdoc
