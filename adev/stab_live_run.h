// The live stability statistics of the running receiver: the PPS offset as
// phase and the oscillator offset as fractional frequency, one reading a
// second, parted at every gap in the readings.
#pragma once
#include <cstdint>

#include "adev/stab_live.h"

namespace vdoc {

// The longest averaging factor kept live: 2^17 s, about 36 hours.
constexpr long live_max_af = 131072;

struct LiveRun {
  LiveStability pps;         // phase: the PPS offset, s
  LiveStability osc;         // phase integrated from the oscillator offset
  double osc_phase = 0;      // s, the integral so far
  bool started = false;      // the sums are made (at the first reading)
  bool lock_seen = false;    // with /k: the receiver has locked its phase since the (re)start
  bool have_last = false;
  uint32_t last_tow = 0;     // s, GPS time of week of the last reading taken
  uint64_t gaps = 0;         // gaps marked since the start
  long readings = 0;         // taken since the start or restart
  // The tables as last computed, by source (0 PPS, 1 OSC) and kind, and the
  // reading count they were computed at (-1: never).
  std::vector<StabPoint> tables[2][stab_kind_count];
  long tables_at = -1;
};

extern LiveRun live_run;

// Once per accepted supplemental timing report: takes its offsets at the
// time of week of the primary report before it. A step in that time other
// than one second is a gap: "#!" in the log, and a new segment.
void live_stability_sample();

// Forgets the statistics so far (the key n); with /k, waits for phase lock again.
void live_stability_restart();

// The live table of a source (0 PPS, 1 OSC) and kind, as a page or a scrape
// shows it: computed again once ten readings have come since the last time
// (the bounds cost some milliseconds), at once after a restart.
const std::vector<StabPoint>& live_stability_table(int source, StabKind kind);

// At exit: the live tables of both sources, every kind kept live, in the
// log as comment lines.
void live_stability_log_tables();

// Puts the live statistics back to their start (nothing allocated).
void reset_live_stability();

}  // namespace vdoc
