/*
 * Carries out the command packets sent to a simulated receiver. obey finds the handler in
 * command_table by identifier and, for 0x8E, by sub-code. The handler checks the payload, changes
 * the Receiver or sends reports about it, and returns false for what it cannot accept, which makes
 * obey call refuse. Settings live twice: commands change r.config, save_segments copies it to
 * r.saved, and a reset copies r.saved back, so unsaved changes last only until then.
 */
#include "sim/commands.h"

#include <cmath>

#include "sim/life.h"
#include "sim/reports.h"

namespace vdoc::sim {

namespace {

using Body = std::vector<uint8_t>;

// Each handler gets the payload (for 0x8E: from the sub-code on) and
// returns false when it cannot parse it.
using Handler = bool (*)(Receiver& r, const Body& b);

void answer(Receiver& r, const Packet& p) { send(r, p); }

void answer_all(Receiver& r, const std::vector<Packet>& ps) {
  for (const Packet& p : ps) send(r, p);
}

// A factory reset ('f') replaces the saved settings first, so the copy into config that follows
// serves every kind. No report is sent in answer.
void reset(Receiver& r, uint8_t kind, uint32_t silent_secs) {
  if (kind == 'f') r.saved = factory_config(r.settings);
  r.config = r.saved;
  r.reset_kind = kind;
  r.silent = silent_secs;
}

// The report function is a template argument, so each instance is a plain function that fits the
// Handler pointer in command_table.
template <Packet (*Report)(const Receiver&)>
bool ask(Receiver& r, const Body& b) {
  if (b.size() != 0) return false;
  answer(r, Report(r));
  return true;
}

bool version(Receiver& r, const Body& b) {
  if (b.size() != 1 || (b[0] != 0x01 && b[0] != 0x03)) return false;
  answer(r, b[0] == 0x01 ? firmware_version(r) : hardware_version(r));
  return true;
}

bool cold_or_factory_reset(Receiver& r, const Body& b) {
  if (b.size() != 1 || (b[0] != 0x4B && b[0] != 0x46)) return false;
  reset(r, b[0] == 0x4B ? 'k' : 'f', b[0] == 0x4B ? 5 : 6);
  return true;
}

bool software_version_request(Receiver& r, const Body& b) {
  if (!b.empty()) return false;
  answer(r, software_version());
  return true;
}

bool warm_reset(Receiver& r, const Body& b) {
  if (!b.empty()) return false;
  reset(r, 'w', 3);
  return true;
}

bool health_request(Receiver& r, const Body& b) {
  if (!b.empty()) return false;
  answer(r, health(r));
  answer(r, machine_status(r));
  return true;
}

// Initial position and single-satellite selection: accepted; the model
// knows where it is and keeps its own choice.
bool accepted_12(Receiver&, const Body& b) { return b.size() == 12; }
bool accepted_1(Receiver&, const Body& b) { return b.size() == 1; }

// Four bytes set the options and none only asks; both forms are answered with the resulting
// options. Several commands below follow this pattern.
bool io_options_command(Receiver& r, const Body& b) {
  if (b.size() == 4)
    for (int i = 0; i < 4; ++i) r.config.io[i] = b[i];
  else if (!b.empty())
    return false;
  answer(r, io_options(r));
  return true;
}

bool sat_system_data_request(Receiver& r, const Body& b) {
  if (b.size() != 3) return false;
  answer(r, sat_system_data(b[1], b[2]));
  return true;
}

// b[1] names one satellite, or all of them when 0. Operations 1 and 2 turn enabled on and off, 4
// and 5 do the same for heed_health, and 3 and 6 only report. So {2, 0} disables every satellite
// and {4, 7} makes number 7 heed its health. The setting operations send no answer.
bool sat_health_command(Receiver& r, const Body& b) {
  if (b.size() != 2 || b[1] > MAX_PRN) return false;
  const uint8_t op = b[0];
  if (op == 3 || op == 6) {
    answer(r, sat_enable_health(r, op));
    return true;
  }
  if (op != 1 && op != 2 && op != 4 && op != 5) return false;
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    if (b[1] != 0 && b[1] != prn) continue;
    if (op <= 2) r.sky.sat[prn].enabled = op == 1;
    else r.sky.sat[prn].heed_health = op == 4;
  }
  return true;
}

// Reports may append any number of packets, sent in the order appended. An empty list sends
// nothing, yet the command still counts as accepted.
template <void (*Reports)(const Receiver&, uint8_t, std::vector<Packet>&)>
bool per_satellite(Receiver& r, const Body& b) {
  if (b.size() != 1 || b[0] > MAX_PRN) return false;
  std::vector<Packet> ps;
  Reports(r, b[0], ps);
  answer_all(r, ps);
  return true;
}

bool eeprom_status_request(Receiver& r, const Body& b) {
  if (b.size() != 1 || b[0] != 0x11) return false;
  answer(r, eeprom_status());
  return true;
}

bool filters_command(Receiver& r, const Body& b) {
  if (b.size() == 4)
    for (int i = 0; i < 4; ++i) r.config.filters[i] = b[i] ? 1 : 0;
  else if (!b.empty())
    return false;
  answer(r, filters(r));
  return true;
}

bool rcvr_config_command(Receiver& r, const Body& b) {
  if (b.size() != 1 && b.size() != 40) return false;
  if (b[0] != 0x00) return false;
  answer(r, rcvr_config(r));
  return true;
}

bool port_config_command(Receiver& r, const Body& b) {
  if (b.size() != 1 && b.size() != 10) return false;
  answer(r, port_config(b[0]));
  return true;
}

// 0x8E sub-commands; b[0] is the sub-code.

bool sub_ask(Receiver& r, const Body& b, Packet (*report)(const Receiver&)) {
  // The sub-code itself is b[0], so a bare request has length 1 here, where ask expects 0.
  if (b.size() != 1) return false;
  answer(r, report(r));
  return true;
}

bool datum_request(Receiver& r, const Body& b) {
  if (b.size() != 1) return false;
  answer(r, datum());
  return true;
}

bool mfg_request(Receiver& r, const Body& b) { return sub_ask(r, b, mfg_params); }
bool production_request(Receiver& r, const Body& b) { return sub_ask(r, b, production_params); }

// Acts on the working and the saved settings together, so a later reset does not bring the old
// ones back. Unlike reset, it leaves reset_kind and silent alone.
bool revert_segment(Receiver& r, const Body& b) {
  if (b.size() != 2) return false;
  r.config = r.saved = factory_config(r.settings);
  return true;
}

bool pps_command(Receiver& r, const Body& b) {
  if (b.size() == 16) {
    const double delay = get_double(b, 4);
    // The self-comparison catches NaN, which would pass both range tests. This check stands before
    // the first assignment, so a refused command leaves the settings as they were.
    if (delay != delay || delay < -1e-3 || delay > 1e-3) return false;
    const double old = r.config.cable_delay;
    r.config.pps_enable = b[1] ? 1 : 0;
    r.config.pps_polarity = b[3] ? 1 : 0;
    r.config.cable_delay = delay;
    r.config.bias_threshold = get_single(b, 12);
    // The difference is passed on, not the new delay: going from 0.00005 to 0.00007 gives 0.00002,
    // and sending the same delay again gives 0.
    life_cable_delay_changed(r, delay - old);
  } else if (b.size() != 1) {
    return false;
  }
  answer(r, pps_config(r));
  return true;
}

bool save_segments(Receiver& r, const Body& b) {
  if (b.size() != 2) return false;
  r.saved = r.config;
  return true;
}

bool dac_command(Receiver& r, const Body& b) {
  double volts = r.dac;
  if (b.size() == 6 && b[1] == 0x00) {
    volts = get_single(b, 2);
  } else if (b.size() == 6 && b[1] == 0x01) {
    // Maps a count of 0 to 1048575 linearly onto the DAC limits: with limits of 0 and 5, 524288
    // gives about 2.5. A larger count lands above max_dac and is held back by the clamp below.
    volts = r.config.min_dac + get_u32(b, 2) / 1048575.0 * (r.config.max_dac - r.config.min_dac);
  } else if (b.size() != 1) {
    return false;
  }
  // NaN must be stopped here, as both comparisons of the clamp are false for it and it would reach
  // r.dac.
  if (volts != volts) return false;
  // The loop owns the DAC while it disciplines.
  if (r.stage == Stage::DISABLED)
    r.dac = volts < r.config.min_dac ? r.config.min_dac : volts > r.config.max_dac ? r.config.max_dac : volts;
  // Reports the settings as they now stand, so a voltage sent outside the DISABLED stage is
  // answered but not applied.
  answer(r, dac_settings(r));
  return true;
}

bool osc_sense_command(Receiver& r, const Body& b) {
  if (b.size() == 2)
    r.config.osc_edge = b[1] ? 1 : 0;
  else if (b.size() != 1)
    return false;
  answer(r, osc_sense(r));
  return true;
}

// Only the low two bits of b[1] are kept, so 0x07 is stored as 3.
bool time_ref_command(Receiver& r, const Body& b) {
  if (b.size() == 2)
    r.config.timing_mode = b[1] & 0x03;
  else if (b.size() != 1)
    return false;
  answer(r, timing_mode(r));
  return true;
}

// The length test comes first so that b[1] is read only when it exists; life_discipline_command
// then decides whether the command is accepted.
bool discipline(Receiver& r, const Body& b) { return b.size() == 2 && life_discipline_command(r, b[1]); }

bool test_mode_command(Receiver& r, const Body& b) {
  if (b.size() != 2) return false;
  r.test_mode = b[1] != 0;
  return true;
}

bool masks_command(Receiver& r, const Body& b) {
  if (b.size() == 5) {
    r.config.mask0 = get_u16(b, 1);
    r.config.mask1 = get_u16(b, 3);
  } else if (b.size() != 1) {
    return false;
  }
  answer(r, broadcast_masks(r));
  return true;
}

// 0 starts a survey of the configured length and 1 ends a running one. Neither sends a report.
bool survey_command(Receiver& r, const Body& b) {
  if (b.size() != 2 || b[1] > 1) return false;
  if (b[1] == 0)
    life_start_survey(r, r.config.survey_length);
  else
    r.surveying = false;
  return true;
}

bool disc_params_command(Receiver& r, const Body& b) {
  if (b.size() < 2) return false;
  Config& c = r.config;
  const uint8_t type = b[1];
  // After the sub-code and the type come four-byte singles: 10 bytes hold (10 - 2) / 4 = 2 of
  // them, while 11 leave a remainder and are refused. The length test above keeps this unsigned
  // subtraction from wrapping.
  const size_t singles = (b.size() - 2) / 4;
  if ((b.size() - 2) % 4 != 0) return false;
  auto v = [&](size_t k) { return get_single(b, 2 + 4 * k); };
  // NaN would slip through the comparisons below, so every value must be finite before any is
  // judged or stored.
  for (size_t k = 0; k < singles; ++k)
    if (!std::isfinite(v(k))) return false;
  if (singles != 0) {
    // What no oscillator loop could work with is refused, as a unit would.
    if (type == 0 && singles == 2 && (v(0) <= 0 || v(1) <= 0)) return false;
    // The lower DAC limit must stay below the upper one, because dac_command clamps to the pair
    // and scales counts across it.
    if (type == 1 && singles == 3 && (v(0) == 0 || v(1) >= v(2))) return false;
    if (type == 0 && singles == 2) { c.time_constant = v(0); c.damping = v(1); }
    else if (type == 1 && singles == 3) { c.efc_gain = v(0); c.min_dac = v(1); c.max_dac = v(2); }
    else if (type == 2 && singles == 2) { c.jam_threshold = v(0); c.max_freq_offset = v(1); }
    else if (type == 3 && singles == 1) { c.initial_dac = v(0); }
    else return false;
  }
  Packet p;
  // A payload without singles skips the checks above, so an unsuitable type in a bare request is
  // refused here.
  if (!disc_params(r, type, p)) return false;
  answer(r, p);
  return true;
}

// The length stored from bytes 3 to 6 is the one survey_command uses for the next survey it
// starts.
bool survey_params_command(Receiver& r, const Body& b) {
  if (b.size() == 11) {
    r.config.survey_enable = b[1] ? 1 : 0;
    r.config.survey_save = b[2] ? 1 : 0;
    r.config.survey_length = get_u32(b, 3);
  } else if (b.size() != 1) {
    return false;
  }
  answer(r, survey_params(r));
  return true;
}

// Serves two table rows; the sub-code, still in b[0], picks the report.
bool timing_request(Receiver& r, const Body& b) {
  if (b.size() != 1 && b.size() != 2) return false;
  answer(r, b[0] == 0xAB ? primary_timing(r) : supplemental_timing(r, false));
  return true;
}

// sub is wider than a byte so that -1 cannot be mistaken for a sub-code, which runs from 0 to 255.
struct Command {
  uint8_t id;
  int16_t sub;  // 0x8E sub-code, -1 for other identifiers
  Handler handle;
};

// Searched from the top, and the first row matching both id and sub decides, so a second row with
// the same pair would not be reached.
constexpr Command command_table[] = {
    {0x1C, -1, version},
    {0x1E, -1, cold_or_factory_reset},
    {0x1F, -1, software_version_request},
    {0x24, -1, ask<all_in_view>},
    {0x25, -1, warm_reset},
    {0x26, -1, health_request},
    {0x27, -1, ask<signal_levels>},
    {0x29, -1, ask<almanac_health>},
    {0x31, -1, accepted_12},
    {0x32, -1, accepted_12},
    {0x34, -1, accepted_1},
    {0x35, -1, io_options_command},
    {0x37, -1, ask<last_fix>},
    {0x38, -1, sat_system_data_request},
    {0x39, -1, sat_health_command},
    {0x3A, -1, per_satellite<raw_measurements>},
    {0x3B, -1, per_satellite<ephemeris_status>},
    {0x3C, -1, per_satellite<tracking_status>},
    {0x3F, -1, eeprom_status_request},
    {0x70, -1, filters_command},
    {0xBB, -1, rcvr_config_command},
    {0xBC, -1, port_config_command},
    {0x8E, 0x15, datum_request},
    {0x8E, 0x41, mfg_request},
    {0x8E, 0x42, production_request},
    {0x8E, 0x45, revert_segment},
    {0x8E, 0x4A, pps_command},
    {0x8E, 0x4C, save_segments},
    {0x8E, 0xA0, dac_command},
    {0x8E, 0xA1, osc_sense_command},
    {0x8E, 0xA2, time_ref_command},
    {0x8E, 0xA3, discipline},
    {0x8E, 0xA4, test_mode_command},
    {0x8E, 0xA5, masks_command},
    {0x8E, 0xA6, survey_command},
    {0x8E, 0xA8, disc_params_command},
    {0x8E, 0xA9, survey_params_command},
    {0x8E, 0xAB, timing_request},
    {0x8E, 0xAC, timing_request},
};

}  // namespace

// Fields not set here keep Config's own defaults. A survey length of 0 leaves the survey switched
// off.
Config factory_config(const Settings& s) {
  Config c;
  c.survey_length = s.survey_length;
  c.survey_enable = s.survey_length > 0;
  return c;
}

void refuse(Receiver& r, const Packet& command) {
  ++r.refused;
  send(r, unparsable(command));
}

void obey(Receiver& r, const Packet& command) {
  // An empty 0x8E packet gets -1, matches no row and is refused, so the sub-command handlers can
  // rely on b[0] being there.
  const int16_t sub = command.id == 0x8E && !command.body.empty() ? command.body[0] : -1;
  for (const Command& c : command_table) {
    if (c.id != command.id || c.sub != sub) continue;
    // A handler must not send anything before it returns false, or the command would get both a
    // report and a refusal.
    if (!c.handle(r, command.body)) refuse(r, command);
    return;
  }
  refuse(r, command);
}

}  // namespace vdoc::sim
