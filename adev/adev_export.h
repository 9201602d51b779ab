// The phase and frequency records of the live run, written for other
// analysis programs in the formats vdoc-stab --export writes.
#pragma once
#include "adev/stab_records.h"

namespace vdoc {

// The record of a source so far, from the live statistics' history: 0 the
// PPS offset as phase (s); 1 the oscillator offset as the phase it
// integrates to, each segment starting from the phase a reading before its
// first, so that the steps of the frequency record are the readings at
// their own times.
PhaseRecord run_phase_record(int source);

// Key m, and at exit with /m: the phase record (PPS offset) and the
// frequency record (oscillator offset), "MJD value" a line, in two new files
// of the current folder, named on the console. False when one could not be
// written (said on the console too).
bool export_run_records();

}  // namespace vdoc
