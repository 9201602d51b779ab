// The live stability statistics of the running receiver: running sums per
// averaging factor, updated one reading at a time, and the run's history of
// readings for what needs the whole record.
#pragma once
#include <cstdint>
#include <vector>

#include "state/stab_point.h"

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
  // and its own Allan, overlapping Allan and modified sums, for the bias
  // ratios B1 and R(n).
  long averages = 0;
  double average_mean = 0, average_m2 = 0;
  LiveSums segment_adev, segment_oadev, segment_mdev;
};

// A run of readings in the history without a gap.
struct LiveSegment {
  double mjd = 0;  // Modified Julian Date of its first reading kept
  long count = 0;  // readings
};

struct LiveStability {
  double tau0 = 1;                   // s
  std::vector<double> ring;          // the segment's last readings, a power-of-two size
  long in_segment = 0;               // readings of the current segment
  std::vector<long> segment_sizes;   // readings of each finished segment
  std::vector<LiveTau> taus;
  // The history: every phase reading (s) since the start or restart, the
  // segments back to back, oldest first; beyond history_limit readings the
  // oldest are dropped (a day's worth at a time, so that dropping costs
  // little per reading).
  std::vector<double> history;
  std::vector<LiveSegment> history_segments;  // oldest first; the last is the current one
  long history_limit = 0;                     // readings kept at least; 0: no history
};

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
  // reading count they were computed at (-1: never); TOTDEV, computed from
  // the history, at its own count.
  std::vector<StabPoint> tables[2][stab_kind_count];
  long tables_at = -1;
  long totdev_at = -1;
};

extern LiveRun live_run;

}  // namespace vdoc
