// Stability statistics kept up to date one reading at a time, at a cost
// per reading that does not grow with the record: every kind but TOTDEV at
// octave averaging factors, as running sums over everything since the start
// (or the last restart), in segments parted by gaps. Memory is fixed by the
// longest averaging factor: the last 3 af + 1 readings, and MTIE's queues.
// TOTDEV, which reflects the record about its ends, is computed when asked
// from the history of readings kept beside the sums.
#pragma once
#include <vector>

#include "adev/stability.h"
#include "state/live_stability.h"

namespace vdoc {

// Statistics at the octave factors 1, 2, 4, ... up to max_af, for readings
// tau0 apart, with a history of at least history_readings (0: none, and no
// TOTDEV). The history's memory is reserved, not touched, until readings fill it.
LiveStability make_live_stability(double tau0, long max_af, long history_readings = 0);

// Adds the next phase reading (s), tau0 after the one before; mjd is its
// time, kept for the first reading of a segment.
void live_add(LiveStability& live, double x, double mjd = 0);

// A gap: the next reading starts a new segment; no term spans the gap.
void live_gap(LiveStability& live);

// Forgets everything (after warm-up, say); the factors stay.
void live_restart(LiveStability& live);

// The kind's rows at every factor with terms. The noise type comes from the
// bias ratios of the current segment at every factor (the method for short
// series), the bounds from it. TOTDEV comes from the history as a file's
// table of the same readings would, with the longest segment's noise type.
std::vector<StabPoint> live_table(const LiveStability& live, StabKind kind);

// The history's segments as series (views into live.history).
std::vector<PhaseSeries> live_history_series(const LiveStability& live);

}  // namespace vdoc
