// Stability statistics kept up to date one reading at a time, at a cost
// per reading that does not grow with the record: every kind but TOTDEV at
// octave averaging factors, as running sums over everything since the start
// (or the last restart), in segments parted by gaps. Memory is fixed by the
// longest averaging factor: the last 3 af + 1 readings, and MTIE's queues.
#pragma once
#include <optional>
#include <vector>

#include "adev/stability.h"

namespace vdoc {

// Running sums of one kind at one averaging factor.
struct LiveSums {
  double sum = 0;  // squared terms; MTIE: the largest peak-to-peak phase
  long n = 0;
};

// One averaging factor's state.
struct LiveTau {
  long af = 0;
  LiveSums oadev, adev, ohdev, hdev, mdev, tierms, mtie;
  long double window = 0;  // the modified variance's sum of the last af second differences
  long differences = 0;    // second differences of this segment so far
  // MTIE's monotone queues: indices (readings of the segment) into the ring.
  std::vector<long> high, low;
  long high_first = 0, high_count = 0, low_first = 0, low_count = 0;
  // The current segment's frequency averages over af intervals (Welford),
  // for the bias ratio B1.
  long averages = 0;
  double average_mean = 0, average_m2 = 0;
};

struct LiveStability {
  double tau0 = 1;                   // s
  std::vector<double> ring;          // the segment's last readings, a power-of-two size
  long in_segment = 0;               // readings of the current segment
  std::vector<long> segment_sizes;   // readings of each finished segment
  std::vector<LiveTau> taus;
};

// Statistics at the octave factors 1, 2, 4, ... up to max_af, for readings
// tau0 apart.
LiveStability make_live_stability(double tau0, long max_af);

// Adds the next phase reading (s), tau0 after the one before.
void live_add(LiveStability& live, double x);

// A gap: the next reading starts a new segment; no term spans the gap.
void live_gap(LiveStability& live);

// Forgets everything (after warm-up, say); the factors stay.
void live_restart(LiveStability& live);

// The kind's rows at every factor with terms (not TOTDEV: it needs the whole
// record). The noise type comes from the bias ratios of the current segment
// at every factor (the method for short series), the bounds from it.
std::vector<StabPoint> live_table(const LiveStability& live, StabKind kind);

}  // namespace vdoc
