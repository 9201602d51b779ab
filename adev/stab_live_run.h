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
};

extern LiveRun live_run;

// Once per accepted supplemental timing report: takes its offsets at the
// time of week of the primary report before it. A step in that time other
// than one second is a gap: "#!" in the log, and a new segment.
void live_stability_sample();

// Forgets the statistics so far (the key n); with /k, waits for phase lock again.
void live_stability_restart();

// At exit: the live tables of both sources, every kind kept live, in the
// log as comment lines.
void live_stability_log_tables();

// Puts the live statistics back to their start (nothing allocated).
void reset_live_stability();

}  // namespace vdoc
