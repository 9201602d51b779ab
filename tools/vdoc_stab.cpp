// vdoc-stab: the frequency-stability statistics of a file of readings or of
// a vdoc log's pps column, as tables or CSV, and the phase and frequency
// records written out for other analysis programs.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adev/stab_records.h"
#include "adev/stability.h"

using namespace vdoc;

namespace {

// Reads phase or frequency readings into one PhaseRecord, held as phase in both cases, and prints
// stability tables or CSV from it. main collects the arguments in a Run, checks their combinations
// once all are known, since options may come in any order, and then calls load. Requested exports
// are written next, from the same record and before any statistics. Each statistic is then
// computed over the segments between gaps and printed in turn. Messages go to standard error, and
// a failure ends with exit status 1.
struct Run {
  bool frequency = false;  // readings are fractional frequency, not phase
  bool log = false;        // FILE is a vdoc log: its pps column
  // Empty when --tau0 was not given, so that check_run can refuse it together with --log; load
  // falls back to 1 second.
  std::optional<double> tau0;
  // Left empty, it means every kind; main fills it in after the checks.
  std::vector<StabKind> kinds;
  TauSpacing spacing = TauSpacing::octave;
  std::vector<long> afs;  // given with --af: replaces the spacing
  bool csv = false;
  std::string export_phase, export_frequency;
  std::optional<RecordFormat> export_format;
  std::optional<double> mjd0;
  std::string file;
};

void usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: vdoc-stab [--phase|--freq] [--tau0=SECONDS] "
               "[--kinds=adev,oadev,mdev,tdev,hdev,ohdev,totdev,mtie,tierms]\n"
               "                 [--taus=all|octave|decade] [--af=LIST] [--csv] FILE\n"
               "       vdoc-stab --log [...] LOGFILE\n"
               "Frequency-stability statistics of FILE, one reading a line (blank lines and # comments\n"
               "skipped; - reads standard input), with term counts, noise type and 68.3%% bounds.\n"
               "\n"
               "  --phase           the readings are phase (time error) in seconds (the default)\n"
               "  --freq            the readings are fractional frequency\n"
               "  --tau0=SECONDS    time between two readings (default 1)\n"
               "  --kinds=LIST      the statistics to compute, separated by commas (default all)\n"
               "  --taus=SPACING    averaging factors: all, octave (the default) or decade\n"
               "  --af=LIST         these averaging factors instead, separated by commas\n"
               "  --csv             one CSV table: kind,af,tau,n,alpha,min,sigma,max\n"
               "  --log             FILE is a vdoc log (RIZED.LOG): its pps column as phase, tau0 its\n"
               "                    interval, a time step other than the interval a gap\n"
               "  --export=PATH     write the phase record to PATH\n"
               "  --export-freq=PATH  write the fractional-frequency record to PATH\n"
               "  --export-format=mjd|plain  \"MJD value\" lines (the default when the readings have\n"
               "                    times: from --log, or with --mjd0) or one value a line\n"
               "  --mjd0=MJD        the Modified Julian Date of the first reading of FILE\n"
               "  --help, --version\n");
}

// The whole text has to be a number: 10s is refused for its trailing letter. strtod also reads inf
// and nan, and turns 1e999 into infinity, so isfinite is needed besides v > 0. v is written even
// when the result is false.
bool parse_positive(const std::string& text, double& v) {
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == 0 && std::isfinite(v) && v > 0;
}

// Empty parts are kept, so that a caller can refuse them: 1,,4 gives 1, an empty string and 4, and
// a comma at the end gives an empty last part.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(list.substr(start, comma - start));
  parts.push_back(list.substr(start));
  return parts;
}

// Applies one argument; false with a message when it is not understood.
bool parse_argument(Run& run, const std::string& a, std::string& error) {
  const std::size_t eq = a.find('=');
  const std::string name = a.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
  const bool has_value = eq != std::string::npos;
  if (name == "--phase" || name == "--freq" || name == "--csv" || name == "--log") {
    if (has_value) {
      error = name + " takes no value";
      return false;
    }
    if (name == "--phase" || name == "--freq") run.frequency = name == "--freq";
    if (name == "--csv") run.csv = true;
    if (name == "--log") run.log = true;
    return true;
  }
  // From here on every option needs a value. A misspelt flag such as --cvs ends here too, hence
  // the two-sided message, while --foo=1 gets as far as the last error below.
  if (!has_value || value.empty()) {
    error = "unknown option or missing value: " + a;
    return false;
  }
  if (name == "--tau0") {
    double v;
    if (!parse_positive(value, v)) {
      error = "--tau0 needs a positive number of seconds: " + value;
      return false;
    }
    run.tau0 = v;
    return true;
  }
  if (name == "--mjd0") {
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // The value is known not to be empty here. Zero and negative dates are allowed, unlike for
    // --tau0.
    if (*end != 0 || !std::isfinite(v)) {
      error = "--mjd0 needs a Modified Julian Date: " + value;
      return false;
    }
    run.mjd0 = v;
    return true;
  }
  if (name == "--kinds") {
    // A second --kinds replaces the first list. Within one list the order given is the order of
    // the tables, and a name given twice is computed twice.
    run.kinds.clear();
    for (const std::string& k : split(value)) {
      const std::optional<StabKind> kind = stab_kind_from_name(k);
      if (!kind) {
        error = "unknown kind '" + k + "' (adev, oadev, mdev, tdev, hdev, ohdev, totdev, mtie, tierms)";
        return false;
      }
      run.kinds.push_back(*kind);
    }
    return true;
  }
  if (name == "--taus") {
    if (value == "all") run.spacing = TauSpacing::all;
    else if (value == "octave") run.spacing = TauSpacing::octave;
    else if (value == "decade") run.spacing = TauSpacing::decade;
    else {
      error = "--taus is all, octave or decade: " + value;
      return false;
    }
    return true;
  }
  if (name == "--af") {
    run.afs.clear();
    for (const std::string& f : split(value)) {
      char* end = nullptr;
      // strtol does not clear errno on success, so an old ERANGE would make a good factor look too
      // large.
      errno = 0;
      const long af = std::strtol(f.c_str(), &end, 10);
      if (f.empty() || *end != 0 || af < 1 || errno == ERANGE) {
        error = "--af needs positive whole averaging factors: " + f;
        return false;
      }
      run.afs.push_back(af);
    }
    return true;
  }
  if (name == "--export" || name == "--export-freq") {
    (name == "--export" ? run.export_phase : run.export_frequency) = value;
    return true;
  }
  if (name == "--export-format") {
    if (value == "mjd") run.export_format = RecordFormat::mjd;
    else if (value == "plain") run.export_format = RecordFormat::plain;
    else {
      error = "--export-format is mjd or plain: " + value;
      return false;
    }
    return true;
  }
  error = "unknown option: " + a;
  return false;
}

// Checks the combinations; false with a message.
bool check_run(const Run& run, std::string& error) {
  // The first rule broken sets the message. error has to be empty on entry, since the result is
  // read from it; main calls this only when it is.
  if (run.file.empty()) error = "no FILE named";
  else if (run.log && run.frequency) error = "--log reads phase: --freq does not apply";
  else if (run.log && run.tau0) error = "--log takes tau0 from the log's interval: --tau0 does not apply";
  else if (run.log && run.mjd0) error = "--log takes the times from the log: --mjd0 does not apply";
  else if (run.export_format == RecordFormat::mjd && !run.log && !run.mjd0)
    error = "--export-format=mjd needs the readings' times: --log, or --mjd0";
  return error.empty();
}

// Converts frequency readings into phase in place: x(0) = 0,
// x(k+1) = x(k) + y(k) tau0, one reading more.
void integrate_in_place(std::vector<double>& v, double tau0) {
  double running = 0;
  for (double& y : v) {
    // The step has to be taken before y is overwritten. With tau0 10 the readings 2, 4, -1 become
    // 0, 20, 60, 50; an empty list becomes a single 0.
    const double step = y * tau0;
    y = running;
    running += step;
  }
  v.push_back(running);
}

bool load(const Run& run, PhaseRecord& record) {
  const bool from_stdin = run.file == "-";
  std::FILE* f = from_stdin ? stdin : std::fopen(run.file.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "vdoc-stab: cannot open %s: %s\n", run.file.c_str(), std::strerror(errno));
    return false;
  }
  RecordError error;
  const bool ok = run.log ? read_log_phase(f, record, error) : read_readings(f, record.x, error);
  if (!from_stdin) std::fclose(f);
  if (!ok) {
    if (error.line > 0)
      std::fprintf(stderr, "vdoc-stab: %s:%ld: %s\n", run.file.c_str(), error.line, error.what.c_str());
    else
      std::fprintf(stderr, "vdoc-stab: %s: %s\n", run.file.c_str(), error.what.c_str());
    return false;
  }
  if (!run.log) {
    record.tau0 = run.tau0.value_or(1.0);
    // tau0 has to be set before this, and the segment made after it: integration adds a value, so
    // 100 frequency readings need a segment of 101.
    if (run.frequency) integrate_in_place(record.x, record.tau0);
    if (run.mjd0) record.segments.push_back(TimedSegment{*run.mjd0, 0, record.x.size()});
  }
  return true;
}

bool export_record(const Run& run, const PhaseRecord& record, const std::string& path, bool frequency) {
  const RecordFormat format = run.export_format.value_or(record.segments.empty() ? RecordFormat::plain : RecordFormat::mjd);
  std::FILE* f = std::fopen(path.c_str(), "w");
  bool ok = f && (frequency ? write_frequency_record(f, record, format) : write_phase_record(f, record, format));
  // Buffered data may fail to reach the disk as late as fclose, so its result counts as well as
  // the writer's.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "vdoc-stab: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}

std::string upper(std::string_view s) {
  std::string u(s);
  // Works for lowercase letters only, such as the kind names listed in the help: each is moved by
  // the same distance, so a digit or hyphen would come out as some other character.
  for (char& c : u) c = static_cast<char>(c - 'a' + 'A');
  return u;
}

void print_csv_row(StabKind kind, const StabPoint& p) {
  // The columns follow the header printed in main. An absent alpha, min or max leaves its field
  // empty but keeps the comma, so a row has eight fields either way.
  std::printf("%s,%ld,%.10g,%ld,", std::string(stab_kind_name(kind)).c_str(), p.af, p.tau, p.n);
  if (p.alpha) std::printf("%d", *p.alpha);
  std::printf(",");
  if (p.min) std::printf("%.6e", *p.min);
  std::printf(",%.6e,", p.sigma);
  if (p.max) std::printf("%.6e", *p.max);
  std::printf("\n");
}

void print_table_row(const StabPoint& p) {
  // A dash stays where the point has no such value, so the columns keep their place.
  char alpha[8] = "-", lo[16] = "-", hi[16] = "-";
  if (p.alpha) std::snprintf(alpha, sizeof alpha, "%d", *p.alpha);
  if (p.min) std::snprintf(lo, sizeof lo, "%.4e", *p.min);
  if (p.max) std::snprintf(hi, sizeof hi, "%.4e", *p.max);
  std::printf("%10ld  %11.4e  %10ld  %5s  %11s  %11.4e  %11s\n", p.af, p.tau, p.n, alpha, lo, p.sigma, hi);
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("vdoc-stab 0.05\n");
      return 0;
    }
    // A lone - does not begin with -- and so is taken as FILE, which load reads as standard input.
    if (a.rfind("--", 0) == 0) {
      if (!parse_argument(run, a, error)) break;
    } else if (run.file.empty()) {
      run.file = a;
    } else {
      error = "more than one FILE: " + a;
      break;
    }
  }
  if (error.empty()) check_run(run, error);
  if (!error.empty()) {
    std::fprintf(stderr, "vdoc-stab: %s\nTry 'vdoc-stab --help' for the options.\n", error.c_str());
    return 1;
  }
  // The cast relies on the kinds being numbered from 0 without holes.
  if (run.kinds.empty())
    for (int k = 0; k < stab_kind_count; ++k) run.kinds.push_back(static_cast<StabKind>(k));

  PhaseRecord record;
  if (!load(run, record)) return 1;
  if (!run.export_phase.empty() && !export_record(run, record, run.export_phase, false)) return 1;
  if (!run.export_frequency.empty() && !export_record(run, record, run.export_frequency, true)) return 1;

  const std::vector<PhaseSeries> segments = record.series();
  std::size_t longest = 0;
  // The default averaging factors are sized by the longest segment, since no term spans a gap; the
  // total number of readings could give factors that no segment can hold.
  for (const PhaseSeries& s : segments) longest = std::max(longest, s.x.size());
  if (segments.size() > 1)
    std::fprintf(stderr, "vdoc-stab: %zu readings in %zu segments parted by gaps; no term spans a gap\n",
                 record.x.size(), segments.size());
  if (run.csv) std::printf("kind,af,tau,n,alpha,min,sigma,max\n");
  for (StabKind kind : run.kinds) {
    const std::vector<long> afs = run.afs.empty() ? stab_averaging_factors(kind, longest, run.spacing) : run.afs;
    const std::vector<StabPoint> rows = stab_table(kind, segments, afs);
    if (!run.csv) {
      // Integration made one phase value more than was read, so 1 is taken off: 100 frequency
      // readings are held as 101 values and announced as 100.
      std::printf("%s of %zu %s readings, tau0 %g s\n", upper(stab_kind_name(kind)).c_str(),
                  record.x.size() - (run.frequency ? 1 : 0), run.frequency ? "frequency" : "phase", record.tau0);
      std::printf("%10s  %11s  %10s  %5s  %11s  %11s  %11s\n", "af", "tau (s)", "n", "alpha", "min", "sigma", "max");
    }
    for (const StabPoint& p : rows) {
      if (p.n == 0) continue;  // too long for the record
      run.csv ? print_csv_row(kind, p) : print_table_row(p);
    }
    if (!run.csv) std::printf("\n");
  }
  // The tables may still sit in the buffer, so without the flush a full disk could go unseen;
  // ferror catches a write that failed earlier.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vdoc-stab: cannot write the tables: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
