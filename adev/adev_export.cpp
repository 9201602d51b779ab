#include "adev/adev_export.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "adev/stab_live_run.h"
#include "platform/events.h"
#include "platform/file_open.h"
#include "state/rcvr_status.h"
#include "state/run_record.h"

namespace vdoc {

namespace {

constexpr double seconds_per_day = 86400.0;

// The Modified Julian Date of the reading, from the date and time the
// receiver reported with it.
double reading_mjd() {
  const RcvrStatus& r = rcvr_status;
  if (r.year == 0 || r.month < 1 || r.month > 12 || r.day < 1) return 0;
  return static_cast<double>(modified_julian_day(r.year, r.month, r.day)) +
         (r.hours * 3600.0 + r.minutes * 60.0 + r.seconds) / seconds_per_day;
}

void forget_readings() {
  run_record.readings.clear();
  run_record.segments.clear();
  run_record.seen_readings = 0;
  run_record.seen_gaps = live_run.gaps;
}

void drop_oldest() {
  RunRecord& r = run_record;
  r.readings.pop_front();
  RunSegment& first = r.segments.front();
  first.mjd += 1.0 / seconds_per_day;
  if (--first.count == 0) r.segments.pop_front();
}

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

void run_record_sample() {
  RunRecord& r = run_record;
  // A reading taken moves the count or (the first after a restart) the time.
  const bool took = live_run.readings > 0 && (live_run.readings != r.seen_readings || live_run.last_tow != r.seen_tow);
  if (!took) {
    if (live_run.readings < r.seen_readings) forget_readings();  // restarted, nothing taken since
    return;
  }
  if (live_run.readings != r.seen_readings + 1) forget_readings();  // restarted since
  if (r.segments.empty() || live_run.gaps != r.seen_gaps) r.segments.push_back(RunSegment{reading_mjd(), 0});
  r.readings.push_back(RunReading{rcvr_status.pps_offset, rcvr_status.osc_offset});
  ++r.segments.back().count;
  r.seen_readings = live_run.readings;
  r.seen_tow = live_run.last_tow;
  r.seen_gaps = live_run.gaps;
  if (static_cast<long>(r.readings.size()) > RUN_RECORD_MAX_READINGS) drop_oldest();
}

PhaseRecord run_phase_record(int source) {
  const RunRecord& r = run_record;
  PhaseRecord record;
  record.tau0 = 1;
  size_t k = 0;
  for (const RunSegment& s : r.segments) {
    const size_t first = record.x.size();
    double phase = 0;
    if (source != 0) record.x.push_back(0);
    for (long i = 0; i < s.count; ++i, ++k) {
      const RunReading& reading = r.readings[k];
      if (source == 0) {
        record.x.push_back(static_cast<double>(reading.pps_ns) * 1e-9);
      } else {
        phase += static_cast<double>(reading.osc_ppb) * 1e-9;  // ppb over 1 s
        record.x.push_back(phase);
      }
    }
    record.segments.push_back(TimedSegment{s.mjd, first, record.x.size() - first});
  }
  return record;
}

bool export_run_records() {
  if (live_run.readings < run_record.seen_readings) forget_readings();  // restarted, nothing since
  if (run_record.readings.empty()) {
    event_line("stability records: no readings yet, nothing written");
    return true;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string phase_name, frequency_name, why;
  if (!write_record_file(std::string("vdoc-phase-") + stamp, run_phase_record(0), false, phase_name, why) ||
      !write_record_file(std::string("vdoc-freq-") + stamp, run_phase_record(1), true, frequency_name, why)) {
    event_line("stability records not written: %s", why.c_str());
    return false;
  }
  event_line("stability records: %s (PPS offset, phase in s) and %s (oscillator offset, fractional frequency), "
             "%zu readings in %zu segments",
             phase_name.c_str(), frequency_name.c_str(), run_record.readings.size(), run_record.segments.size());
  return true;
}

}  // namespace vdoc
