// The live stability statistics of the running receiver: the PPS offset as
// phase and the oscillator offset as fractional frequency, one reading a
// second, parted at every gap in the readings.
#pragma once
#include <cstdint>

#include "adev/stab_live.h"
#include "adev/stab_records.h"

namespace vdoc {

// The longest averaging factor kept live: 2^17 s, about 36 hours.
constexpr long live_max_af = 131072;
// The readings each source's history keeps at least: 30 days at one a
// second (about 21 MB of phase a source).
constexpr long live_history_readings = 30L * 86400;

// Once per accepted supplemental timing report: takes its offsets at the
// time of week of the primary report before it. A step in that time other
// than one second is a gap: "#!" in the log, and a new segment.
void live_stability_sample();

// Forgets the statistics so far (the key n); with /k, waits for phase lock again.
void live_stability_restart();

// The live table of a source (0 PPS, 1 OSC) and kind, as a page or a scrape
// shows it: computed again once ten readings have come since the last time
// (the bounds cost some milliseconds), at once after a restart. TOTDEV,
// whose cost grows with the history, once the history has grown by a
// thousandth since (and by ten readings): every 43 minutes at 30 days.
const std::vector<StabPoint>& live_stability_table(int source, StabKind kind);

// The run's history of a source (0 PPS as phase; 1 OSC, its phase
// integrated from the oscillator offset) as a record, time-stamped by the
// receiver's date at each segment's first reading: what an export writes.
PhaseRecord live_stability_record(int source);

// At exit: the live tables of both sources, every kind kept live, in the
// log as comment lines.
void live_stability_log_tables();

}  // namespace vdoc
