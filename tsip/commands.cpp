// Placeholder: the commands are filled in with the packet writer.
#include "tsip/commands.h"

namespace vdoc {

void request_firmware_version() {}
void request_hardware_version() {}
void cold_reset() {}
void factory_reset() {}
void request_software_version() {}
void request_almanac(uint8_t) {}
void request_sat_selection() {}
void warm_reset() {}
void request_health() {}
void request_signal_levels() {}
void request_almanac_health() {}
void set_initial_xyz(float, float, float) {}
void set_initial_lla(float, float, float) {}
void select_one_sat(uint8_t) {}
void request_io_options() {}
void set_io_options(uint8_t, uint8_t, uint8_t, uint8_t) {}
void request_last_fix() {}
void request_sat_system_data(uint8_t, uint8_t) {}
void sat_health_command(uint8_t, uint8_t) {}
void request_sat_health() {}
void request_raw_measurement(uint8_t) {}
void request_ephemeris_status(uint8_t) {}
void request_tracking_status(uint8_t) {}
void request_eeprom_status() {}
void request_filters() {}
void set_filters(uint8_t, uint8_t, uint8_t, uint8_t) {}
void request_rcvr_config() {}
void request_port_config(uint8_t) {}
void request_datum() {}
void send_8e_26() {}
void request_mfg_params() {}
void request_production_params() {}
void revert_segment(uint8_t) {}
void request_pps_config() {}
void set_pps_config(uint8_t, uint8_t, double, float) {}
void save_segments(uint8_t) {}
void request_dac() {}
void set_dac_voltage(float) {}
void set_dac_value(uint32_t) {}
void request_osc_sense() {}
void set_osc_sense(uint8_t) {}
void request_time_ref() {}
void set_time_ref(uint8_t) {}
void discipline_command(uint8_t) {}
void set_test_mode() {}
void request_broadcast_mask() {}
void set_broadcast_mask(uint16_t, uint16_t) {}
void start_survey() {}
void request_disc_params(uint8_t) {}
void request_survey_params() {}
void set_survey_params(uint8_t, uint8_t, uint32_t) {}
void request_primary_timing() {}
void request_supplemental_timing() {}

}  // namespace vdoc
