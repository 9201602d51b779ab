// One decoder per report packet. Each is called with the packet reader just
// after the identifier (0x8F reports: after the sub-code), reads its payload,
// runs check_packet_end and acts only on a clean packet: it stores what it
// read in the state, and a show function of its panel paints from there.
#pragma once

namespace vdoc {

// 0x8F sub-codes (the two timing reports: timing_reports.h).
void decode_datum();                // 0x15
void decode_mfg_params();           // 0x41
void decode_production_params();    // 0x42
void decode_pps_characteristics();  // 0x4A
void decode_dac_settings();         // 0xA0
void decode_osc_sense();            // 0xA1
void decode_timing_mode();          // 0xA2
void decode_broadcast_masks();      // 0xA5
void decode_sat_solutions();        // 0xA7
void decode_disc_params();          // 0xA8
void decode_survey_params();        // 0xA9

// Identity and configuration.
void decode_version_report();       // 0x1C
void decode_report_42();            // 0x42
void decode_report_43();            // 0x43
void decode_software_version();     // 0x45
void decode_health();               // 0x46
void decode_report_bb();            // 0xBB

// Satellites.
void decode_signal_levels();        // 0x47
void decode_almanac_health();       // 0x49
void decode_machine_code();         // 0x4B
void decode_last_fix();             // 0x57
void decode_sat_system_data();      // 0x58
void decode_sat_enable_health();    // 0x59
void decode_raw_measurement();      // 0x5A
void decode_ephemeris_status();     // 0x5B
void decode_tracking_status();      // 0x5C
void decode_report_5f();            // 0x5F
void decode_all_in_view();          // 0x6D

// Position, velocity and filters.
void decode_io_options();           // 0x55
void decode_velocity_fix();         // 0x56
void decode_filter_config();        // 0x70
void decode_xyz_fix();              // 0x83
void decode_lla_fix();              // 0x84

}  // namespace vdoc
