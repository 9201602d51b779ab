#include "sim/life.h"

#include <algorithm>
#include <cmath>

namespace vdoc::sim {

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double WARM_PPB = 20.0;           // frequency offset of a cold oscillator
constexpr double WARM_TC = 120.0;           // s
constexpr double HEAT_RISE = 16.0;          // degrees the board warms above ambient
constexpr double HEAT_TC = 900.0;           // s
constexpr double RESIDUAL_TC = 300.0;       // s
constexpr double RESIDUAL_SIGMA = 0.004;    // ppb, steady-state spread of the residual
constexpr double THERMAL_TC = 600.0;        // s, the board's lag behind the room
constexpr double FILTER_TC = 10.0;          // s, the loop's smoothing of its phase measurements
constexpr double PPS_NOISE = 0.7;           // ns, white phase noise of the measurement
constexpr double OSC_NOISE = 0.002;         // ppb
constexpr double TEMP_NOISE = 0.002;        // degrees
constexpr double EARTH_RADIUS = 6371.0e3;   // m

struct StageCodes {
  Stage stage;
  uint8_t mode;      // discipline mode
  uint8_t activity;  // discipline activity
};

constexpr StageCodes stage_codes[] = {
    {Stage::WARMING, 1, 1},     {Stage::FREQ_LOCKING, 1, 2},    {Stage::PLACING_PPS, 1, 3},
    {Stage::FILTER_INIT, 1, 4}, {Stage::LOCKED, 0, 0},          {Stage::JAM_SYNC, 0, 3},
    {Stage::RECOVERY, 4, 8},    {Stage::MANUAL_HOLDOVER, 3, 5}, {Stage::AUTO_HOLDOVER, 2, 5},
    {Stage::DISABLED, 6, 6},
};

const StageCodes& codes(Stage s) {
  for (const StageCodes& c : stage_codes)
    if (c.stage == s) return c;
  return stage_codes[0];
}

// How a restart differs by its kind.
struct RestartKind {
  uint8_t kind;
  uint32_t acquire_after;  // s before the first satellite is searched for
  uint32_t eph_delay;      // s to collect an ephemeris
  uint32_t utc_after;      // s from GPS time to the UTC parameters
  uint32_t almanac_after;  // s from GPS time to a complete almanac
};

constexpr RestartKind restart_kinds[] = {
    {0, 2, 18, 0, 0},
    {'w', 2, 18, 0, 0},
    {'k', 10, 30, 60, 180},
    {'f', 10, 30, 60, 180},
};

const RestartKind& restart_kind(uint8_t kind) {
  for (const RestartKind& k : restart_kinds)
    if (k.kind == kind) return k;
  return restart_kinds[0];
}

bool steered(Stage s) {
  return s == Stage::LOCKED || s == Stage::FILTER_INIT || s == Stage::RECOVERY || s == Stage::JAM_SYNC;
}

bool in_holdover(Stage s) { return s == Stage::MANUAL_HOLDOVER || s == Stage::AUTO_HOLDOVER; }

void enter(Receiver& r, Stage s) {
  if (in_holdover(s) && !in_holdover(r.stage)) r.holdover_secs = 0;
  r.stage = s;
  r.stage_secs = 0;
}

// The room: its daily swing, its slow wander and the steps so far.
double room_temperature(const Receiver& r) {
  const double day = std::fmod(utc_seconds(r), 86400.0) / 86400.0;
  double steps = 0;
  for (const TempStep& step : r.settings.temp_steps)
    if (r.ticks > step.at) steps += step.degrees;
  return 24.0 + r.settings.tempswing * std::sin(TWO_PI * day + hash_uniform(r.settings.seed) * TWO_PI) +
         r.ambient_wander + steps;
}

// The board feels the room through its enclosure's thermal lag.
void follow_room(Receiver& r) { r.room_felt += (room_temperature(r) - r.room_felt) / THERMAL_TC; }

// The board warms above the room once powered.
double board_temperature(const Receiver& r) {
  return r.room_felt + HEAT_RISE * (1.0 - std::exp(-static_cast<double>(r.on_time) / HEAT_TC));
}

double clamp_dac(const Config& c, double v) { return v < c.min_dac ? c.min_dac : v > c.max_dac ? c.max_dac : v; }

// ppb per volt the loop reckons with: its gain setting, in Hz per volt at 10 MHz.
double loop_gain(const Config& c) {
  const double g = c.efc_gain * 100.0;
  return std::fabs(g) > 1e-6 ? g : 1e-6;
}

// The phase moves by the oscillator's offset: 1 ppb is 1 ns per second.
void free_run(Receiver& r) {
  r.freq = r.free_offset + EFC_GAIN * r.dac + r.residual;
  r.held_freq = r.freq;
  r.transient += r.freq;
}

// A second-order loop on the measured phase: the integrator (dac_int) holds
// the frequency, the proportional part slews the phase, with the natural
// period of the time constant and the damping set; the DAC keeps its limits
// and the slew the maximum frequency offset. A shorter time constant follows
// the measurement noise more closely; a low damping overshoots a step.
void steer(Receiver& r, double pps_ns) {
  const Config& c = r.config;
  const double tau = c.time_constant >= 1.0f ? c.time_constant : 1.0;
  const double zeta = c.damping >= 0.01f ? c.damping : 0.01;
  const double smoothing = std::min(FILTER_TC, tau / 10.0);
  r.measured += (pps_ns - r.measured) / std::max(smoothing, 1.0);
  const double kp = std::min(2.0 * zeta / tau, 1.0);  // per s
  const double ki = 1.0 / (tau * tau);                // per s squared
  const double cap = std::max(0.0, static_cast<double>(c.max_freq_offset));
  const double slew = std::clamp(kp * r.measured, -cap, cap);  // ppb
  const double g = loop_gain(c);
  r.dac_int = clamp_dac(c, r.dac_int - ki * r.measured / g);
  r.dac = clamp_dac(c, r.dac_int - slew / g);
  r.freq = r.free_offset + EFC_GAIN * r.dac + r.residual;
  r.held_freq = r.free_offset + EFC_GAIN * r.dac_int + r.residual;
  r.transient += r.freq;
}

// The loop takes over from a DAC set some other way.
void start_loop(Receiver& r) {
  r.dac_int = r.dac;
  r.measured = r.transient;
}

// Holdover keeps the frequency the loop had reached, without its slew.
void hold(Receiver& r, Stage s) {
  r.dac = r.dac_int;
  enter(r, s);
}

// Back from holdover: a phase beyond the jam-sync threshold is jammed, a
// smaller one pulled in.
void recover(Receiver& r) {
  start_loop(r);
  enter(r, std::fabs(r.transient) > r.config.jam_threshold ? Stage::JAM_SYNC : Stage::RECOVERY);
}

// Where the placed PPS lands: from the time, not from a generator, so that
// the measurement draws stay in step.
void place_pps(Receiver& r, double spread_ns) {
  r.transient = spread_ns * hash_gauss(r.settings.seed * 0x9E37ull + static_cast<uint64_t>(r.gps_now));
  start_loop(r);
}

// pps_ns: the PPS phase as the receiver measures it against GPS this second.
void run_stage(Receiver& r, bool usable, double pps_ns) {
  switch (r.stage) {
    case Stage::WARMING:
      free_run(r);
      if (r.stage_secs >= r.warm_needed && usable) enter(r, Stage::FREQ_LOCKING);
      break;
    case Stage::FREQ_LOCKING:
      // The loop pulls the frequency in; the phase is left to run.
      r.freq = usable ? (r.freq - r.residual) * std::exp(-1.0 / 30.0) + r.residual : r.freq;
      r.dac = clamp_dac(r.config, (r.freq - r.free_offset - r.residual) / EFC_GAIN);
      free_run(r);
      if (usable && r.stage_secs >= 20 && (std::fabs(r.freq) < 0.01 || r.stage_secs >= 600)) enter(r, Stage::PLACING_PPS);
      break;
    case Stage::PLACING_PPS:
      free_run(r);
      if (r.stage_secs >= 3 && usable) {
        place_pps(r, 8.0);
        enter(r, Stage::FILTER_INIT);
      }
      break;
    case Stage::JAM_SYNC:
      steer(r, pps_ns);
      if (r.stage_secs >= 3) {
        place_pps(r, 1.0);
        enter(r, Stage::LOCKED);
      }
      break;
    case Stage::FILTER_INIT:
    case Stage::LOCKED:
    case Stage::RECOVERY:
      if (!usable) {
        hold(r, Stage::AUTO_HOLDOVER);
        free_run(r);
        break;
      }
      steer(r, pps_ns);
      if (r.stage == Stage::FILTER_INIT && r.stage_secs >= 5) enter(r, Stage::LOCKED);
      // Recovered once the phase is in, or once the loop has pulled for four
      // time constants (a loop following a drifting oscillator keeps a
      // small phase error of its own).
      if (r.stage == Stage::RECOVERY && r.stage_secs >= 30 &&
          (std::fabs(r.transient) < 5.0 || r.stage_secs >= 4.0 * r.config.time_constant))
        enter(r, Stage::LOCKED);
      if (r.stage == Stage::LOCKED) {
        r.disc_ever_locked = true;
        r.config.initial_dac = static_cast<float>(r.dac_int);
      }
      break;
    case Stage::AUTO_HOLDOVER:
      free_run(r);
      if (usable) recover(r);
      break;
    case Stage::MANUAL_HOLDOVER:
    case Stage::DISABLED:
      free_run(r);
      break;
  }
  if (in_holdover(r.stage)) ++r.holdover_secs;
}

void gps_knowledge(Receiver& r) {
  const RestartKind& k = restart_kind(r.reset_kind);
  if (!r.time_known) {
    for (const SatView& s : r.sky.sat)
      if (s.channel >= 0 && s.tracked_secs >= 6) r.time_known = true;
    if (r.time_known) r.time_known_at = r.uptime;
  }
  if (r.time_known && !r.utc_known && r.uptime >= r.time_known_at + k.utc_after) r.utc_known = true;
  if (r.time_known && !r.almanac_complete && r.uptime >= r.time_known_at + k.almanac_after) r.almanac_complete = true;
}

// Position fixes: errors that wander over about a minute; the survey
// averages them.
void fix_position(Receiver& r) {
  constexpr double a = 0.983;  // exp(-1/60)
  const double spread[3] = {3.0, 3.0, 5.0};
  for (int i = 0; i < 3; ++i)
    r.fix_err[i] = a * r.fix_err[i] + spread[i] * std::sqrt(1 - a * a) * rng_gauss(r.fix_rng);
  if (!r.surveying || r.sky.used < 4 || !r.time_known) return;
  for (int i = 0; i < 3; ++i) r.survey_sum[i] += r.fix_err[i];
  ++r.survey_done;
  r.survey_progress = static_cast<uint8_t>(r.survey_target ? 100ull * r.survey_done / r.survey_target : 100);
  if (r.survey_done < r.survey_target) return;
  r.surveying = false;
  r.survey_progress = 100;
  if (r.config.survey_save) {
    const double n = r.survey_done ? r.survey_done : 1;
    r.saved_pos[0] = r.true_pos[0] + r.survey_sum[0] / n / EARTH_RADIUS;
    r.saved_pos[1] = r.true_pos[1] + r.survey_sum[1] / n / (EARTH_RADIUS * std::cos(r.true_pos[0]));
    r.saved_pos[2] = r.true_pos[2] + r.survey_sum[2] / n;
    r.position_saved = true;
  }
}

}  // namespace

uint8_t disc_mode(const Receiver& r) { return codes(r.stage).mode; }
uint8_t disc_activity(const Receiver& r) { return codes(r.stage).activity; }

bool gps_usable(const Receiver& r) { return r.time_known && r.sky.used >= (r.position_saved ? 1 : 4); }

void life_restart(Receiver& r, uint8_t kind) {
  const RestartKind& k = restart_kind(kind);
  r.reset_kind = k.kind;
  r.uptime = 0;
  r.stage = Stage::WARMING;
  r.stage_secs = 0;
  if (kind == 0 && r.on_time == 0) r.room_felt = room_temperature(r);  // powered up in the room
  // A warm oscillator needs only a few seconds; a cold one the full warm-up.
  const double warmth = (board_temperature(r) - 24.0) / HEAT_RISE;
  const double coldness = warmth < 0 ? 1.0 : warmth > 1 ? 0.0 : 1.0 - warmth;
  r.warm_needed = 5 + static_cast<uint32_t>(r.settings.warmup * coldness);
  r.time_known = false;
  r.utc_known = false;
  r.almanac_complete = k.almanac_after == 0;
  r.holdover_secs = 0;
  r.test_mode = false;
  r.dac = r.config.initial_dac;
  sky_lose_all(r.sky);
  if (kind == 'f') r.position_saved = false;
  r.surveying = r.config.survey_enable && r.config.survey_length > 0;
  r.survey_target = r.config.survey_length;
  r.survey_done = 0;
  r.survey_progress = r.position_saved && !r.surveying ? 100 : 0;
  for (double& s : r.survey_sum) s = 0;
}

bool life_second(Receiver& r) {
  ++r.on_time;
  // The same draws every second, whatever the state, so that a run's
  // measurements do not depend on when the host asked for something.
  const double g_ambient = rng_gauss(r.meas_rng), g_residual = rng_gauss(r.meas_rng);
  const double g_pps = rng_gauss(r.meas_rng), g_osc = rng_gauss(r.meas_rng), g_temp = rng_gauss(r.meas_rng);
  r.ambient_wander += -r.ambient_wander / 7200.0 + 0.3 * std::sqrt(2.0 / 7200.0) * g_ambient;
  r.residual += -r.residual / RESIDUAL_TC + RESIDUAL_SIGMA * std::sqrt(2.0 / RESIDUAL_TC) * g_residual;
  follow_room(r);
  r.temperature = board_temperature(r);
  r.free_offset = r.osc_base + r.settings.tempco * (r.temperature - 40.0) + r.settings.aging / 86400.0 * r.on_time +
                  WARM_PPB * std::exp(-static_cast<double>(r.on_time) / WARM_TC);
  if (r.silent > 0) {
    if (--r.silent == 0) life_restart(r, r.reset_kind);
    free_run(r);
    return false;
  }
  ++r.uptime;
  ++r.stage_secs;
  const RestartKind& k = restart_kind(r.reset_kind);
  sky_update(r.sky, r.gps_now, !r.antenna_open, r.uptime >= k.acquire_after, k.eph_delay);
  gps_knowledge(r);
  const bool usable = gps_usable(r);
  const double pps_ns = r.transient + (usable ? PPS_NOISE * g_pps : 0.0);
  run_stage(r, usable, pps_ns);
  fix_position(r);

  r.shown_pps = !r.config.pps_enable ? 0.0f : static_cast<float>(pps_ns);
  r.shown_osc = static_cast<float>(r.held_freq + OSC_NOISE * g_osc);
  r.shown_temp = static_cast<float>(r.temperature + TEMP_NOISE * g_temp);
  return true;
}

bool life_discipline_command(Receiver& r, uint8_t command) {
  switch (command) {
    case 0:  // jam sync
      if (steered(r.stage)) enter(r, Stage::JAM_SYNC);
      return true;
    case 2:  // manual holdover in
      if (steered(r.stage)) hold(r, Stage::MANUAL_HOLDOVER);
      if (r.stage == Stage::AUTO_HOLDOVER) enter(r, Stage::MANUAL_HOLDOVER);
      return true;
    case 3:  // manual holdover out
      if (r.stage == Stage::MANUAL_HOLDOVER) recover(r);
      return true;
    case 4:  // disciplining off: the DAC stays where it is
      enter(r, Stage::DISABLED);
      return true;
    case 5:  // disciplining on
      if (r.stage == Stage::DISABLED) {
        start_loop(r);
        enter(r, !r.disc_ever_locked ? Stage::WARMING : std::fabs(r.freq) > 1.0 ? Stage::FREQ_LOCKING : Stage::RECOVERY);
      }
      return true;
    default:
      return false;
  }
}

void life_start_survey(Receiver& r, uint32_t fixes) {
  r.surveying = fixes > 0;
  r.survey_target = fixes;
  r.survey_done = 0;
  r.survey_progress = 0;
  for (double& s : r.survey_sum) s = 0;
}

void life_cable_delay_changed(Receiver& r, double delta) { r.transient += delta * 1e9; }

void reported_position(const Receiver& r, double pos[3]) {
  if (r.position_saved && !r.surveying) {
    for (int i = 0; i < 3; ++i) pos[i] = r.saved_pos[i];
    return;
  }
  if (!r.time_known || r.sky.used < 4) {
    for (int i = 0; i < 3; ++i) pos[i] = r.position_saved ? r.saved_pos[i] : 0.0;
    return;
  }
  double err[3];
  for (int i = 0; i < 3; ++i)
    err[i] = r.surveying && r.survey_done > 0 ? r.survey_sum[i] / r.survey_done : r.fix_err[i];
  pos[0] = r.true_pos[0] + err[0] / EARTH_RADIUS;
  pos[1] = r.true_pos[1] + err[1] / (EARTH_RADIUS * std::cos(r.true_pos[0]));
  pos[2] = r.true_pos[2] + err[2];
}

}  // namespace vdoc::sim
