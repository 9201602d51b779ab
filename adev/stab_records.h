// Records of readings for the stability statistics: a file of one reading a
// line, the pps column of a vdoc log with its time stamps, and the phase and
// frequency records written back out for other analysis programs.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "adev/stability.h"

namespace vdoc {

// Why reading stopped: the 1-based line and what is wrong with it.
struct RecordError {
  long line = 0;
  std::string what;
};

// One reading a line: blank lines and lines starting with # are skipped;
// anything else must be one finite number. False at the first bad line, or
// when the file cannot be read (line 0).
bool read_readings(std::FILE* f, std::vector<double>& readings, RecordError& error);

// A run of phase readings without a gap, with its first reading's time.
struct TimedSegment {
  double mjd = 0;          // Modified Julian Date of the first reading, in the log's time scale
  std::size_t first = 0;   // index of its first reading in PhaseRecord::x
  std::size_t count = 0;
};

// Phase readings (s) spaced tau0 (s), in segments parted by gaps.
struct PhaseRecord {
  std::vector<double> x;
  double tau0 = 1;
  std::vector<TimedSegment> segments;  // empty: one segment without time stamps
  std::vector<PhaseSeries> series() const;
};

// The pps column of a vdoc log (the PPS offset in seconds) as phase, tau0
// its logging interval, time-stamped by the header dates and row times. A
// time step other than the interval starts a new segment; so does a header
// with another interval. False at the first row that cannot be read, or one
// before any header (its date is unknown).
bool read_log_phase(std::FILE* f, PhaseRecord& record, RecordError& error);

// Modified Julian Date of a civil date.
long modified_julian_day(int year, int month, int day);

enum class RecordFormat {
  plain,  // one value a line
  mjd,    // "MJD value" a line
};

// Writes the phase (s) or fractional frequency record, one value a line,
// after its Modified Julian Date in the mjd format. Frequency values are
// the phase steps over tau0 within each segment, time-stamped at the step's
// start; a gap makes no value. False when writing fails.
bool write_phase_record(std::FILE* f, const PhaseRecord& record, RecordFormat format);
bool write_frequency_record(std::FILE* f, const PhaseRecord& record, RecordFormat format);

}  // namespace vdoc
