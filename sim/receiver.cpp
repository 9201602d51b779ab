/*
 * Drives the simulated receiver from two entry points that share one Receiver: the tick advances
 * time and appends framed reports to its output, and receive turns host bytes into commands that
 * are obeyed or refused. receiver_init must run first, since it replaces the whole state. Within a
 * tick, faults and leap seconds are settled before the life step, which reads them, and reports
 * are built last from the result. The status functions derive their codes from that state on
 * demand and change nothing.
 */
#include "sim/receiver.h"

#include "sim/commands.h"
#include "sim/faults.h"
#include "sim/gps_time.h"
#include "sim/life.h"
#include "sim/reports.h"

namespace vdoc::sim {

namespace {

constexpr double DEG = 3.141592653589793 / 180.0;
// Where the model's antenna stands (Boulder, Colorado): latitude, longitude, height.
constexpr double HOME[3] = {39.99496 * DEG, -105.26260 * DEG, 1655.0};
constexpr size_t HEARD_KEPT = 4096;

// A pending leap second goes in at the end of the UTC minute that ends at
// least ten seconds from now.
void schedule_leap(Receiver& r) {
  // At UTC 12:00:45 the search starts at 12:00:55 and stops at 12:01:00; at 12:00:55 it starts at
  // 12:01:05 and stops at 12:02:00. The wait is thus 10 to 69 seconds.
  int64_t g = r.gps_now + 10;
  while ((g - r.utc_offset + GPS_EPOCH_UNIX) % 60 != 0) ++g;
  r.leap_at = g;
}

void timed_events(Receiver& r, uint64_t t) {
  // The offset grows one second after leap_at, so utc_seconds gives the same value for both GPS
  // seconds: the repeat is the inserted second.
  if (r.leap_at >= 0 && r.gps_now == r.leap_at + 1) {
    ++r.utc_offset;
    r.leap_at = -1;
  }
  for (const Fault& f : r.settings.faults) {
    if (!fault_starts(f, t)) continue;
    // A leap fault that starts while another leap is pending is dropped.
    if (f.kind == FaultKind::LEAP && r.leap_at < 0) schedule_leap(r);
    if (f.kind == FaultKind::UTC) ++r.utc_offset;
  }
  r.mute = fault_now(r, FaultKind::SILENCE, t);
  r.antenna_open = fault_now(r, FaultKind::ALARMS, t);
  r.fault_critical = fault_now(r, FaultKind::CRITICAL, t) ? 0x0010 : 0x0000;
}

bool doing_fixes(const Receiver& r) { return (!r.position_saved || r.surveying) && r.time_known && r.sky.used >= 4; }

void remember(Receiver& r, const Packet& p, bool refused) {
  // Dropping the older half at once spares shifting the whole list for each further command.
  if (r.heard.size() >= HEARD_KEPT) r.heard.erase(r.heard.begin(), r.heard.begin() + HEARD_KEPT / 2);
  r.heard.push_back(Heard{r.ticks, p, refused});
}

}  // namespace

double utc_seconds(const Receiver& r) { return static_cast<double>(r.gps_now - r.utc_offset + GPS_EPOCH_UNIX); }

uint8_t receiver_mode(const Receiver& r) { return r.position_saved && !r.surveying ? 7 : 0; }

uint8_t gps_status(const Receiver& r) {
  if (r.sky.tracked == 0) return 8;
  if (!r.time_known) return 1;
  const int need = r.position_saved ? 1 : 4;
  // Without a saved position four satellites are needed, so 2 used gives 10; with one, a shortage
  // can only mean none used, giving 8.
  if (r.sky.used < need) return r.sky.used == 0 ? 8 : static_cast<uint8_t>(8 + r.sky.used);
  if (!r.position_saved && r.sky.pdop > 12.0) return 3;
  return 0;
}

uint16_t minor_alarms(const Receiver& r) {
  uint16_t a = 0;
  // With the default limits of -5 and 5 V this bit is set beyond 4.8 V either way.
  if (r.dac < r.config.min_dac + 0.2 || r.dac > r.config.max_dac - 0.2) a |= 0x0001;
  if (r.antenna_open) a |= 0x0002;
  if (r.sky.tracked == 0) a |= 0x0008;
  if (r.stage == Stage::WARMING || r.stage == Stage::DISABLED) a |= 0x0010;
  if (r.surveying) a |= 0x0020;
  if (!r.position_saved) a |= 0x0040;
  if (r.leap_at >= 0) a |= 0x0080;
  if (r.test_mode) a |= 0x0100;
  if (!r.almanac_complete) a |= 0x0800;
  return a;
}

uint16_t critical_alarms(const Receiver& r) { return r.fault_critical; }

void receiver_init(Receiver& r, const Settings& settings, int64_t start_utc) {
  r = Receiver{};
  r.settings = settings;
  rng_seed(r.meas_rng, settings.seed, 1);
  rng_seed(r.fault_rng, settings.seed, 2);
  rng_seed(r.fix_rng, settings.seed, 3);
  r.config = r.saved = factory_config(settings);
  for (int i = 0; i < 3; ++i) r.true_pos[i] = HOME[i];
  sky_init(r.sky, settings.seed, HOME[0], HOME[1], HOME[2]);
  r.osc_base = -1.0 + 0.3 * hash_gauss(settings.seed ^ 0x05Cull);
  // Cancels the unit's base offset: -1.0 ppb needs about 0.286 V at 3.5 ppb per volt.
  r.config.initial_dac = r.saved.initial_dac = static_cast<float>(-r.osc_base / EFC_GAIN);
  // The first tick moves on to the start second.
  r.gps_now = start_utc - GPS_EPOCH_UNIX + r.utc_offset - 1;
  // Comes last because it loads the DAC from initial_dac and takes the room temperature from the
  // time of day.
  life_restart(r, 0);
}

void receiver_tick(Receiver& r) {
  const uint64_t t = r.ticks++;
  ++r.gps_now;
  timed_events(r, t);
  // Life runs before mute is tested, so clock and oscillator move on through a silence fault.
  if (!life_second(r) || r.mute) return;
  std::vector<Packet> reports;
  reports.reserve(8);  // room for a usual second's reports, so they are not moved
  if (r.config.mask0 & 0x0001) reports.push_back(primary_timing(r));
  if (r.config.mask0 & 0x0004) reports.push_back(supplemental_timing(r, fault_now(r, FaultKind::NANS, t)));
  if ((r.config.mask0 & 0x0040) && r.time_known) reports.push_back(sat_solutions(r));
  if ((r.config.mask0 & 0x0010) && doing_fixes(r)) fix_reports(r, reports);
  spoil_and_frame(r, t, reports, r.out);
}

void receiver_receive(Receiver& r, const uint8_t* data, size_t n) {
  while (n > 0) {
    const tsip::FrameStep step = tsip::frame_bytes(r.framer, data, n);
    data += step.used;
    n -= step.used;
    // Bytes outside a packet are line noise: the receiver ignores them.
    if (step.event != tsip::FrameEvent::PACKET && step.event != tsip::FrameEvent::BROKEN) continue;
    // A restarting or cut-off receiver hears nothing.
    if (r.silent > 0 || r.mute) continue;
    ++r.commands;
    // obey returns nothing, so a change in this count is what marks the command as refused.
    const uint64_t refused_before = r.refused;
    const tsip::Framer& f = r.framer;
    const Packet command{f.id, std::vector<uint8_t>(f.payload, f.payload + f.length)};
    if (step.event == tsip::FrameEvent::PACKET && command.body.size() <= MAX_COMMAND_BYTES)
      obey(r, command);
    else
      refuse(r, command);
    remember(r, command, r.refused != refused_before);
  }
}

}  // namespace vdoc::sim
