/*
 * Sorts the lines of a log by matching each against the format that prints it. read_log tries the
 * matchers in a fixed order and the first match wins; a line that none accepts goes to unknown,
 * except the bare "#" and the column heading, which are dropped. sscanf treats white space loosely
 * and does not report a mismatch after its last conversion, so the matchers test line ends, and
 * some of the spacing, separately.
 */
#include "support/log_lines.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace vdoc::test {

namespace {

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  // The size test comes first, as s.size() - n would wrap for a shorter string.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// "%02d:%02d:%02d  %6lu\t%g\t%f\t%f\t%f\t%d "
bool is_row(const std::string& l) {
  if (l.size() < 16 || l[2] != ':' || l[5] != ':' || l.compare(8, 2, "  ") != 0 || !ends_with(l, " ")) return false;
  int h, m, s, sats;
  unsigned long tow;
  double pps, osc, dac, temp;
  char tail = 0;
  // Nine numbers and the character after the last one make 10; a row that stops at the satellite
  // count gives 9.
  return std::sscanf(l.c_str(), "%2d:%2d:%2d %6lu\t%lf\t%lf\t%lf\t%lf\t%d%c", &h, &m, &s, &tow, &pps, &osc, &dac, &temp,
                     &sats, &tail) == 10 &&
         tail == ' ';
}

// "#  %02d:%02d:%02d %s   %02d %s %04d - interval %u seconds"
bool is_header(const std::string& l) {
  int h, m, s, d, y;
  unsigned interval;
  // %3s writes up to three characters and a null, which just fits these arrays.
  char ref[4], month[4];
  return l.rfind("#  ", 0) == 0 && l[5] == ':' && ends_with(l, " seconds") &&
         std::sscanf(l.c_str(), "#  %2d:%2d:%2d %3s   %2d %3s %4d - interval %u seconds", &h, &m, &s, ref, &d, month, &y,
                     &interval) == 8 &&
         (std::strcmp(ref, "UTC") == 0 || std::strcmp(ref, "GPS") == 0);
}

// "#  %s %s over %lu points - sample period=%ld secs"
bool is_adev_heading(const std::string& l) {
  char kind[8], type[8];
  unsigned long points;
  long period;
  return ends_with(l, " secs") &&
         std::sscanf(l.c_str(), "#  %7s %7s over %lu points - sample period=%ld secs", kind, type, &points, &period) == 4 &&
         (!std::strcmp(kind, "PPS") || !std::strcmp(kind, "OSC")) && (!std::strcmp(type, "ADEV") || !std::strcmp(type, "OADEV"));
}

// "# %8ld tau  %.4le (n=%ld)"
bool is_adev_row(const std::string& l) {
  long tau, n;
  double v;
  // A stability row has a word where the tau stands here, so %ld fails on it and the count is 0.
  return l.find(" tau  ") != std::string::npos && ends_with(l, ")") &&
         std::sscanf(l.c_str(), "# %ld tau  %le (n=%ld)", &tau, &v, &n) == 3;
}

// "#  %s stability over %ld readings in %zu segments - tau0=1 secs (...)"
bool is_stability_heading(const std::string& l) {
  char source[8];
  long readings;
  unsigned long segments;
  return ends_with(l, ")") &&
         std::sscanf(l.c_str(), "#  %7s stability over %ld readings in %lu segments - tau0=", source, &readings,
                     &segments) == 3 &&
         (!std::strcmp(source, "PPS") || !std::strcmp(source, "OSC"));
}

// "# %-6s %8ld tau  %.4le (n=%ld)", then " %2d [%.4le %.4le]" where it has bounds
bool is_stability_row(const std::string& l) {
  char kind[8];
  long tau, n;
  double v;
  // The bounds are not parsed: a row that has them only needs to end with a bracket.
  return l.find(" tau  ") != std::string::npos && (ends_with(l, ")") || ends_with(l, "]")) &&
         std::sscanf(l.c_str(), "# %7s %ld tau  %le (n=%ld)", kind, &tau, &v, &n) == 4;
}

}  // namespace

LogLines read_log(const std::string& path) {
  LogLines log;
  // A file that cannot be opened yields no lines, so the lists stay empty.
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (is_row(line)) log.rows.push_back(line);
    else if (is_header(line)) log.headers.push_back(line);
    else if (line.rfind("#!", 0) == 0) log.events.push_back(line);
    else if (is_adev_heading(line)) log.adev_heads.push_back(line);
    else if (is_adev_row(line)) log.adev_rows.push_back(line);
    else if (is_stability_heading(line)) log.stability_heads.push_back(line);
    else if (is_stability_row(line)) log.stability_rows.push_back(line);
    else if (line != "#" && line != "# tow\t\t\tpps(sec) \tosc(ppb)\tdac(v)  \ttemp(C)\t\tsats") log.unknown.push_back(line);
  }
  return log;
}

double adev_row_value(const std::string& row, long& tau) {
  double value = 0;
  // If only the tau can be read, it is set back to 0 and the value stays 0.
  if (std::sscanf(row.c_str(), "# %ld tau %le", &tau, &value) != 2) tau = 0;
  return value;
}

}  // namespace vdoc::test
