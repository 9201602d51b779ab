#include "adev/adev_export.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "adev/stab_live_run.h"
#include "platform/events.h"
#include "platform/file_open.h"

namespace vdoc {

namespace {

// Writes one record into a new file stem.txt (stem-2.txt ... when the name
// is taken); its name, or the reason it failed, in name or why.
bool write_record_file(const std::string& stem, const PhaseRecord& record, bool frequency, std::string& name,
                       std::string& why) {
  std::FILE* f = create_numbered_file(stem, ".txt", name, why);
  if (!f) return false;
  bool ok = frequency ? write_frequency_record(f, record, RecordFormat::mjd)
                      : write_phase_record(f, record, RecordFormat::mjd);
  const int write_errno = errno;
  if (std::fclose(f) != 0) ok = false;
  if (ok) return true;
  why = name + ": " + std::strerror(write_errno != 0 ? write_errno : errno);
  std::remove(name.c_str());  // a record cut short is not left to be read as whole
  return false;
}

}  // namespace

PhaseRecord run_phase_record(int source) {
  PhaseRecord live = live_stability_record(source);
  if (source == 0) return live;
  // The oscillator's phase integrates its offsets over the run, across gaps
  // too: the phase a reading before a segment's first is the last of the
  // segment before, and 0 before the run's first reading. Where the oldest
  // readings have been dropped, the first one kept has lost that phase: its
  // segment's steps start a reading later.
  PhaseRecord record;
  record.tau0 = live.tau0;
  const bool whole = live_run.readings == static_cast<long>(live.x.size());
  double before = 0;
  for (size_t j = 0; j < live.segments.size(); ++j) {
    const TimedSegment& s = live.segments[j];
    TimedSegment t{s.mjd, record.x.size(), 0};
    if (j > 0 || whole)
      record.x.push_back(before);
    else
      t.mjd += record.tau0 / 86400.0;
    const auto from = live.x.begin() + static_cast<std::ptrdiff_t>(s.first);
    record.x.insert(record.x.end(), from, from + static_cast<std::ptrdiff_t>(s.count));
    t.count = record.x.size() - t.first;
    if (s.count > 0) before = live.x[s.first + s.count - 1];
    record.segments.push_back(t);
  }
  return record;
}

bool export_run_records() {
  const PhaseRecord phase = run_phase_record(0);
  if (phase.x.empty()) {
    event_line("stability records: no readings yet, nothing written");
    return true;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string phase_name, frequency_name, why;
  if (!write_record_file(std::string("vdoc-phase-") + stamp, phase, false, phase_name, why) ||
      !write_record_file(std::string("vdoc-freq-") + stamp, run_phase_record(1), true, frequency_name, why)) {
    event_line("stability records not written: %s", why.c_str());
    return false;
  }
  event_line("stability records: %s (PPS offset, phase in s) and %s (oscillator offset, fractional frequency), "
             "%zu readings in %zu segments",
             phase_name.c_str(), frequency_name.c_str(), phase.x.size(), phase.segments.size());
  return true;
}

}  // namespace vdoc
