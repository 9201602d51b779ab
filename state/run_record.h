// The readings the live stability statistics were computed from, kept for
// the export of the run's phase and frequency records: one pair of offsets
// a second, in segments parted where the statistics part them.
#pragma once
#include <cstdint>
#include <deque>

namespace vdoc {

struct RunReading {
  float pps_ns;   // PPS offset, ns, as the receiver reported it
  float osc_ppb;  // oscillator offset, ppb
};

struct RunSegment {
  double mjd = 0;  // Modified Julian Date of its first reading, in the receiver's time scale
  long count = 0;  // readings
};

// At most this many readings are kept (30 days at one a second, 8 bytes
// each); past it the oldest go.
constexpr long RUN_RECORD_MAX_READINGS = 30L * 86400;

struct RunRecord {
  std::deque<RunReading> readings;
  std::deque<RunSegment> segments;
  long seen_readings = 0;  // the statistics' reading count at the last reading kept
  uint32_t seen_tow = 0;   // s, its GPS time of week
  uint64_t seen_gaps = 0;  // and their gap count
};

extern RunRecord run_record;

}  // namespace vdoc
