#include "core/main_loop.h"

#include <algorithm>
#include <array>

#include "core/log_reopen.h"
#include "core/no_data.h"
#include "core/options.h"
#include "core/status_builder.h"
#include "core/timing_observers.h"
#include "keys/keys.h"
#include "log/log.h"
#include "platform/console.h"
#include "platform/service_notify.h"
#include "reports/decoders.h"
#include "reports/panels.h"
#include "serial/com.h"
#include "serial/math_faults.h"
#include "serial/packets.h"
#include "tsip/query_cycle.h"
#include "tsip/reader.h"

namespace vdoc {

namespace {

using Decoder = void (*)();

struct Route {
  uint8_t code;
  Decoder decoder;
};

// Report identifiers with a decoder; every other identifier is skipped.
constexpr Route report_routes[] = {
    {0x1C, decode_version_report},   {0x42, decode_report_42},
    {0x43, decode_report_43},        {0x45, decode_software_version},
    {0x46, decode_health},           {0x47, decode_signal_levels_and_note},
    {0x49, decode_almanac_health},   {0x4B, decode_machine_code},
    {0x55, decode_io_options},       {0x56, decode_velocity_fix},
    {0x57, decode_last_fix},         {0x58, decode_sat_system_data},
    {0x59, decode_sat_enable_health},{0x5A, decode_raw_measurement},
    {0x5B, decode_ephemeris_status}, {0x5C, decode_tracking_status},
    {0x5F, decode_report_5f},        {0x6D, decode_all_in_view},
    {0x70, decode_filter_config},    {0x83, decode_xyz_fix},
    {0x84, decode_lla_fix},          {0x8F, dispatch_8f},
    {0xBB, decode_report_bb},
};

// 0x8F sub-codes with a decoder.
constexpr Route sub_code_routes[] = {
    {0x15, decode_datum},               {0x41, decode_mfg_params},
    {0x42, decode_production_params},   {0x4A, decode_pps_characteristics},
    {0xA0, decode_dac_settings},        {0xA1, decode_osc_sense},
    {0xA2, decode_timing_mode},         {0xA5, decode_broadcast_masks},
    {0xA7, decode_sat_solutions},       {0xA8, decode_disc_params},
    {0xA9, decode_survey_params},       {0xAB, take_primary_timing},
    {0xAC, take_supplemental_timing},
};

template <size_t N>
constexpr std::array<Decoder, 256> make_table(const Route (&routes)[N]) {
  std::array<Decoder, 256> table{};
  for (Decoder& d : table) d = skip_packet;
  for (const Route& r : routes) table[r.code] = r.decoder;
  return table;
}

constexpr std::array<Decoder, 256> report_table = make_table(report_routes);
constexpr std::array<Decoder, 256> sub_code_table = make_table(sub_code_routes);

// Before each wait of the program thread: the checks that keep time on a
// silent line.
int wait_check() {
  const bool had_no_data = no_data_watch.no_receiver_data;
  const int data_ms = no_data_check();
  // The wait that follows may last until the receiver speaks again: the
  // status readers learn of the silence now, not after it.
  if (no_data_watch.no_receiver_data != had_no_data) status_when_idle();
  const int watchdog_ms = service_watchdog();
  if (data_ms < 0) return watchdog_ms;
  return watchdog_ms < 0 ? data_ms : std::min(data_ms, watchdog_ms);
}

}  // namespace

void skip_packet() { check_packet_end(); }

void dispatch_8f() {
  const uint8_t sub_code = packet_fields().u8();
  sub_code_table[sub_code]();
}

void dispatch_packet(const ReceivedPacket& p) {
  const PacketRead reading(p);
  const Decoder decoder = report_table[p.id];
  decoder();
  // A line at the wrong speed makes packet starts out of noise too; only
  // a known report that ended cleanly shows that the receiver is there.
  if (tsip_state.pkt_flags == 0 && decoder != skip_packet) {
    no_data_report_seen();
    com_receiver_answered();
  }
}

namespace {

void run_loop() {
  no_data_start();
  com_set_wait_check(wait_check);
  for (;;) {
    math_faults_count();  // once a pass: the faults of the last packet or key
    service_watchdog();   // also while the line keeps the loop from waiting
    if (serial_state.break_flag.load()) return;
    reopen_log_if_asked();
    // Whole packets only: a key waits for the end of the packet it came in.
    const ReceivedPacket* packet = com_next_packet();
    if (packet) {
      dispatch_packet(*packet);
      status_after_packet();
    }
    serve_screen_picture();
    const bool key_waiting = !options.batch && console().key_waiting();
    if (key_waiting && (do_key() & 0xFF) != 0) return;
    if (!packet && !key_waiting) {
      status_when_idle();
      if (serial_state.com_input_ended.load() && com_q_empty()) {
        // A capture or a simulated run has been played to its end.
        if (options.batch) return;
      }
      // A packet begun and not ended is given up when the line stays quiet.
      com_wait_for_activity(com_packet_gap_ms());
    }
  }
}

}  // namespace

void main_loop() {
  startup_requests();
  run_loop();
  draw_marked_panels();  // the screen as the run leaves it
}

}  // namespace vdoc
