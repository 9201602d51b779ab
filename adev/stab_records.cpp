/*
 * Reads phase readings from plain lists or vdoc logs and writes phase or frequency records back as
 * text. In a log, headers supply the date and interval, rows supply the readings, and rows in
 * unbroken step are gathered into segments that index one flat vector. Both readers stop at the
 * first bad line and report its number; readings taken before it stay in the caller's container.
 * The writers walk the same segments, so no frequency value is formed across a gap.
 */
#include "adev/stab_records.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vdoc {

namespace {

constexpr long seconds_per_week = 604800;

// Reads one line of any length without its line end (and a CR before it).
// False at the end of the file.
bool next_line(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without a line end still counts; only an empty remainder at the end of the file
  // returns false.
  return c != EOF || !line.empty();
}

bool is_blank(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// The line as one number, with blanks around it and nothing else.
std::optional<double> single_number(const std::string& line) {
  const char* s = line.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  // Nothing was converted. Text such as nan or inf does convert, and so does an overflowing
  // number, as infinity, so read_readings tests for a finite value itself.
  if (end == s) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != 0) return std::nullopt;
  return v;
}

// Empty when the stream has no error, which is how the readers tell a normal end of file from a
// failure.
std::string read_failure(std::FILE* f) {
  return std::ferror(f) ? std::string("cannot read: ") + std::strerror(errno) : std::string();
}

// The date and interval a log header announces.
struct LogHeader {
  long mjd = 0;
  long interval = 0;  // s
};

// Empty unless all eight fields convert and the month is known, so other comment lines pass
// through here without effect. The widths in the format keep scale and month within their four
// bytes.
std::optional<LogHeader> parse_header(const std::string& line) {
  static constexpr char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int h, m, s, day, year;
  unsigned interval;
  char scale[4], month[4];
  if (std::sscanf(line.c_str(), "#  %2d:%2d:%2d %3s   %2d %3s %4d - interval %u seconds", &h, &m, &s, scale, &day,
                  month, &year, &interval) != 8)
    return std::nullopt;
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(month, months[i]) == 0) return LogHeader{modified_julian_day(year, i + 1, day), interval};
  return std::nullopt;
}

// The time of day only stamps the start of a segment; the time of week decides whether rows follow
// on.
struct LogRow {
  long second_of_day;
  long tow;  // s, GPS time of week: steady across leap seconds
  double pps;  // s
};

std::optional<LogRow> parse_row(const std::string& line) {
  int h, m, s, used = 0;
  long tow;
  // %n stores where the pps column begins but is not counted in the result, hence 4 and not 5.
  if (std::sscanf(line.c_str(), "%2d:%2d:%2d %ld%n", &h, &m, &s, &tow, &used) != 4) return std::nullopt;
  const char* rest = line.c_str() + used;
  char* end = nullptr;
  const double pps = std::strtod(rest, &end);
  // The number must end at a blank, a tab or the line's end, so 1.2x is refused. A nan passes, and
  // read_log_phase takes it as a gap.
  if (end == rest || (*end != '\t' && *end != ' ' && *end != 0)) return std::nullopt;
  // Second 60 is let through for a leap second.
  if (h > 23 || m > 59 || s > 60 || tow < 0 || tow >= seconds_per_week) return std::nullopt;
  return LogRow{h * 3600L + m * 60L + s, tow, pps};
}

// One line of a record: the value, after its time stamp in the mjd format.
bool write_value(std::FILE* f, RecordFormat format, double mjd, double value) {
  // Ten decimals of a day resolve about 9 microseconds.
  if (format == RecordFormat::mjd) return std::fprintf(f, "%.10f %.15g\n", mjd, value) > 0;
  return std::fprintf(f, "%.15g\n", value) > 0;
}

// The record's segments, one covering everything when it has no time stamps.
std::vector<TimedSegment> segments_of(const PhaseRecord& record) {
  if (!record.segments.empty()) return record.segments;
  // Its date is 0, so time stamps written in the mjd format then count days from the record's
  // start.
  return {TimedSegment{0, 0, record.x.size()}};
}

}  // namespace

// The series are views into x: the record must outlive them, and x must not grow while they are in
// use.
std::vector<PhaseSeries> PhaseRecord::series() const {
  std::vector<PhaseSeries> out;
  for (const TimedSegment& s : segments_of(*this))
    out.push_back(PhaseSeries{std::span<const double>(x).subspan(s.first, s.count), tau0});
  return out;
}

// Years are counted from March, which puts the leap day last. For 2000-03-01 era is 5 and doe is
// 0, giving 730485 - 719468 + 40587 = 51604.
long modified_julian_day(int year, int month, int day) {
  // Days from 1970-01-01 of a proleptic Gregorian date (Hinnant's algorithm).
  const long y = year - (month <= 2);
  // Division truncates towards zero, so negative years are shifted first to round down.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 40587;  // MJD 40587 is 1970-01-01
}

bool read_readings(std::FILE* f, std::vector<double>& readings, RecordError& error) {
  std::string line;
  for (long n = 1; next_line(f, line); ++n) {
    // The blank test must come first: on a blank line the search finds nothing and would give no
    // valid index.
    if (is_blank(line) || line[line.find_first_not_of(" \t")] == '#') continue;
    const std::optional<double> v = single_number(line);
    if (!v || !std::isfinite(*v)) {
      error = {n, "not a reading: " + line};
      return false;
    }
    readings.push_back(*v);
  }
  error = {0, read_failure(f)};
  return error.what.empty();
}

bool read_log_phase(std::FILE* f, PhaseRecord& record, RecordError& error) {
  std::string line;
  std::optional<LogHeader> header;
  std::optional<LogRow> last;
  long last_interval = 0;
  for (long n = 1; next_line(f, line); ++n) {
    if (line.empty() || line[0] == '#') {
      if (const std::optional<LogHeader> h = parse_header(line)) {
        // The first header fixes tau0 for the whole record; later ones change only the date and
        // the interval in force.
        if (!header) record.tau0 = static_cast<double>(h->interval);
        header = h;
      }
      continue;
    }
    if (is_blank(line)) continue;
    const std::optional<LogRow> row = parse_row(line);
    if (!row) {
      error = {n, "not a log row: " + line};
      return false;
    }
    if (!header) {
      error = {n, "a log row before any header: its date is unknown"};
      return false;
    }
    if (!std::isfinite(row->pps)) {  // the receiver reported no offset: a gap
      last.reset();
      continue;
    }
    // The step is checked modulo a week: at a 10 s interval, 604795 is followed by 5. While a
    // header's interval differs from tau0, every row becomes a segment of its own.
    const bool continues = last && header->interval == static_cast<long>(record.tau0) &&
                           last_interval == header->interval &&
                           row->tow == (last->tow + header->interval) % seconds_per_week;
    // last is empty before the first reading, so a segment exists by the time its count is raised
    // below.
    if (!continues) {
      record.segments.push_back(
          TimedSegment{static_cast<double>(header->mjd) + row->second_of_day / 86400.0, record.x.size(), 0});
    }
    record.x.push_back(row->pps);
    ++record.segments.back().count;
    last = row;
    last_interval = header->interval;
  }
  error = {0, read_failure(f)};
  return error.what.empty();
}

bool write_phase_record(std::FILE* f, const PhaseRecord& record, RecordFormat format) {
  for (const TimedSegment& s : segments_of(record))
    for (std::size_t i = 0; i < s.count; ++i)
      if (!write_value(f, format, s.mjd + i * record.tau0 / 86400.0, record.x[s.first + i])) return false;
  // Flushing brings out errors of buffered writes, such as a full disk, while they can still be
  // reported. The file stays open for the caller.
  return std::fflush(f) == 0 && !std::ferror(f);
}

bool write_frequency_record(std::FILE* f, const PhaseRecord& record, RecordFormat format) {
  // A segment of n readings gives n - 1 values. Writing i + 1 < s.count avoids count - 1, which
  // would wrap round for an empty segment.
  for (const TimedSegment& s : segments_of(record))
    for (std::size_t i = 0; i + 1 < s.count; ++i) {
      // A phase step of 2e-9 s over a tau0 of 10 s is a frequency of 2e-10.
      const double y = (record.x[s.first + i + 1] - record.x[s.first + i]) / record.tau0;
      if (!write_value(f, format, s.mjd + i * record.tau0 / 86400.0, y)) return false;
    }
  return std::fflush(f) == 0 && !std::ferror(f);
}

}  // namespace vdoc
