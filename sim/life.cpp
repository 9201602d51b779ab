#include "sim/life.h"

#include <cmath>

namespace vdoc::sim {

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double TEMPCO = 0.05;             // ppb per degree
constexpr double AGING = 0.02 / 86400.0;    // ppb per second
constexpr double WARM_PPB = 20.0;           // frequency offset of a cold oscillator
constexpr double WARM_TC = 120.0;           // s
constexpr double HEAT_RISE = 16.0;          // degrees the board warms above ambient
constexpr double HEAT_TC = 900.0;           // s
constexpr double RESIDUAL_TC = 300.0;       // s
constexpr double RESIDUAL_SIGMA = 0.004;    // ppb, steady-state spread of the residual
constexpr double PHASE_TC = 5000.0;         // s, slow phase wander
constexpr double LOOP_TC = 100.0;           // s, the loop's pull on phase steps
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

double board_temperature(const Receiver& r) {
  const double day = std::fmod(utc_seconds(r), 86400.0) / 86400.0;
  const double ambient = 24.0 + 0.8 * std::sin(TWO_PI * day + hash_uniform(r.settings.seed) * TWO_PI) + r.ambient_wander;
  return ambient + HEAT_RISE * (1.0 - std::exp(-static_cast<double>(r.on_time) / HEAT_TC));
}

// The phase moves by the oscillator's offset: 1 ppb is 1 ns per second.
void free_run(Receiver& r) {
  r.freq = r.free_offset + EFC_GAIN * r.dac + r.residual;
  r.transient += r.freq;
}

void steer(Receiver& r) {
  r.freq = r.residual - r.wander / PHASE_TC - r.transient / LOOP_TC;
  r.wander += r.residual - r.wander / PHASE_TC;
  r.transient -= r.transient / LOOP_TC;
  r.dac = (r.freq - r.free_offset) / EFC_GAIN;
}

// Where the placed PPS lands: from the time, not from a generator, so that
// the measurement draws stay in step.
void place_pps(Receiver& r, double spread_ns) {
  r.wander = 0;
  r.transient = spread_ns * hash_gauss(r.settings.seed * 0x9E37ull + static_cast<uint64_t>(r.gps_now));
}

void run_stage(Receiver& r, bool usable) {
  switch (r.stage) {
    case Stage::WARMING:
      free_run(r);
      if (r.stage_secs >= r.warm_needed && usable) enter(r, Stage::FREQ_LOCKING);
      break;
    case Stage::FREQ_LOCKING:
      // The loop pulls the frequency in; the phase is left to run.
      r.freq = usable ? (r.freq - r.residual) * std::exp(-1.0 / 30.0) + r.residual : r.freq;
      r.transient += r.freq;
      r.dac = (r.freq - r.free_offset) / EFC_GAIN;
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
      steer(r);
      if (r.stage_secs >= 3) {
        place_pps(r, 1.0);
        enter(r, Stage::LOCKED);
      }
      break;
    case Stage::FILTER_INIT:
    case Stage::LOCKED:
    case Stage::RECOVERY:
      if (!usable) {
        enter(r, Stage::AUTO_HOLDOVER);
        free_run(r);
        break;
      }
      steer(r);
      if (r.stage == Stage::FILTER_INIT && r.stage_secs >= 5) enter(r, Stage::LOCKED);
      if (r.stage == Stage::RECOVERY && r.stage_secs >= 30 && std::fabs(r.transient) < 5.0) enter(r, Stage::LOCKED);
      if (r.stage == Stage::LOCKED) {
        r.disc_ever_locked = true;
        r.config.initial_dac = static_cast<float>(r.dac);
      }
      break;
    case Stage::AUTO_HOLDOVER:
      free_run(r);
      if (usable) enter(r, Stage::RECOVERY);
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
  r.temperature = board_temperature(r);
  r.free_offset = r.osc_base + TEMPCO * (r.temperature - 40.0) + AGING * r.on_time +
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
  run_stage(r, usable);
  fix_position(r);

  r.shown_pps = !r.config.pps_enable ? 0.0f
                : static_cast<float>(r.wander + r.transient + (usable ? PPS_NOISE * g_pps : 0.0));
  r.shown_osc = static_cast<float>(r.freq + OSC_NOISE * g_osc);
  r.shown_temp = static_cast<float>(r.temperature + TEMP_NOISE * g_temp);
  return true;
}

bool life_discipline_command(Receiver& r, uint8_t command) {
  switch (command) {
    case 0:  // jam sync
      if (steered(r.stage)) enter(r, Stage::JAM_SYNC);
      return true;
    case 2:  // manual holdover in
      if (steered(r.stage) || r.stage == Stage::AUTO_HOLDOVER) enter(r, Stage::MANUAL_HOLDOVER);
      return true;
    case 3:  // manual holdover out
      if (r.stage == Stage::MANUAL_HOLDOVER) enter(r, Stage::RECOVERY);
      return true;
    case 4:  // disciplining off: the DAC stays where it is
      enter(r, Stage::DISABLED);
      return true;
    case 5:  // disciplining on
      if (r.stage == Stage::DISABLED)
        enter(r, !r.disc_ever_locked ? Stage::WARMING : std::fabs(r.freq) > 1.0 ? Stage::FREQ_LOCKING : Stage::RECOVERY);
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
