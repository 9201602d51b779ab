#include "tsip/query_cycle.h"

#include "state/options.h"
#include "state/tsip_state.h"
#include "tsip/commands.h"

namespace vdoc {

namespace {

// The broadcast masks set first, so the receiver sends the reports the
// program lives on (the two timing reports among them) unasked.
constexpr uint16_t startup_mask0 = 0x0055;
constexpr uint16_t startup_mask1 = 0x0000;

void request_all_disc_params() {
  for (uint8_t type = 0; type < 4; ++type) request_disc_params(type);
}

void request_all_raw_measurements() { request_raw_measurement(0); }
void request_all_ephemeris_status() { request_ephemeris_status(0); }
void request_all_tracking_status() { request_tracking_status(0); }

using Query = void (*)();

// What each step of the rotation asks for; step 24 asks for nothing, and
// the 25th call wraps the cycle.
constexpr Query query_table[] = {
    nullptr,  // step 0 never runs
    request_io_options,
    request_almanac_health,
    request_mfg_params,
    request_last_fix,
    request_software_version,
    request_signal_levels,
    request_all_ephemeris_status,
    request_all_tracking_status,
    request_eeprom_status,
    request_sat_selection,
    request_filters,
    request_production_params,
    request_pps_config,
    request_dac,
    request_osc_sense,
    request_time_ref,
    request_broadcast_mask,
    request_survey_params,
    request_all_raw_measurements,
    request_all_disc_params,
    request_sat_health,
    request_rcvr_config,
    request_datum,
    nullptr,  // step 24: a quiet second
};

constexpr int16_t query_steps = sizeof query_table / sizeof query_table[0];

}  // namespace

void startup_requests() {
  set_broadcast_mask(startup_mask0, startup_mask1);
  // Fix reports carry their time of fix in UTC, which vdoc does not read;
  // while relaying they keep TSIP's GPS time, which the relay's clients
  // (gpsd) take them for and would set themselves.
  set_io_options(0x13, 0x03, options.relay ? 0x00 : 0x01, 0x08);
  request_primary_timing();
  request_firmware_version();
  request_hardware_version();
  request_health();
  request_signal_levels();
  request_raw_measurement(0);
  request_tracking_status(0);
  request_ephemeris_status(0);
  request_filters();
  request_software_version();
  request_mfg_params();
  request_production_params();
  request_time_ref();
  if (options.start_pps)
    set_pps_config(options.pps_enable ? 1 : 0, options.pps_polarity, options.cable_delay, bias_threshold);
  else
    request_pps_config();
  if (options.start_utc) set_time_ref(TIME_REF_UTC);
  if (options.start_gps) set_time_ref(TIME_REF_GPS);
  if (options.start_osc) set_osc_sense(options.osc_polarity);
  if (options.survey_fixes != 0) {
    set_survey_params(1, 1, options.survey_fixes);
    start_survey();
  }
}

void query_cycle_step() {
  int16_t& step = tsip_state.query_step;
  ++step;
  if (step <= 0 || step >= query_steps) {
    step = 0;
    return;
  }
  if (const Query q = query_table[step]) q();
}

}  // namespace vdoc
