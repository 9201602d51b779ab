#include "adev/adev_file.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adev/adev_q.h"
#include "platform/file_open.h"
#include "platform/terminal_key.h"
#include "state/options.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

constexpr int file_period = 10;       // s between two readings of a file
constexpr double window_low = 5e-9;   // s; readings outside 5e-9 .. 9.5e-8 call for a window
constexpr double window_high = 9.5e-8;
// What is kept of a line: a reading is at its start, and memory stays
// bounded whatever the file holds.
constexpr size_t line_limit = 65536;

bool is_comment(char c) { return c == ';' || c == '#' || c == '*'; }

// Up to a NUL, as the number is read.
bool is_blank(const char* s) {
  for (; *s; ++s)
    if (!std::isspace(static_cast<unsigned char>(*s))) return false;
  return true;
}

// Reads one line and keeps its first line_limit characters; too_long tells
// that the rest was dropped (read, so that it cannot pass for a reading of
// its own). False at the end of the file.
bool read_line(std::FILE* f, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF && c != '\n') {
    any = true;
    if (line.size() < line_limit)
      line += static_cast<char>(c);
    else
      too_long = true;
  }
  return c != EOF || any;
}

// The next reading of the file. Comment and blank lines are passed over;
// so are lines that do not begin with a finite number, which are counted
// in unreadable. False at the end of the file.
bool next_reading(std::FILE* f, double& v, long& unreadable) {
  std::string line;
  bool too_long = false;
  while (read_line(f, line, too_long)) {
    if (is_blank(line.c_str()) || is_comment(line[0])) {
      if (!too_long) continue;
    }
    char* end = nullptr;
    v = std::strtod(line.c_str(), &end);
    // A number that runs to the cut was cut short: not the reading written.
    const bool cut_short = too_long && end == line.c_str() + line.size();
    if (end != line.c_str() && std::isfinite(v) && !cut_short) return true;
    ++unreadable;
  }
  return false;
}

struct Window {
  double ref, lo, hi;  // accepted: lo <= |ref - reading| < hi
};

Window choose_window(bool outside, long trend, double min, double max) {
  if (!outside) return {0, 0, 2 * max};
  if (trend < 0) return {max, window_low, (max - min) - window_low};  // a falling series, measured down from max
  return {0, window_low, max - window_low};
}

// The corrected reading is c = w + add - sub. At a top exit add takes up the
// last accepted value (less the sub then in force), and the first reading
// back inside becomes the new sub, so every joint continues the series at
// the value it had before the skip.
struct Joint {
  int state = 0;   // 0 taking readings, 1 left at the top, 2 has been below the window since
  double add = 0;
  double sub = 0;  // distance of the first reading back inside after the last joint
  double last = 0; // distance of the last accepted reading
};

// Takes one reading of the second pass, printing its trace line; true when
// it was accepted.
bool take_reading(double v, const Window& win, Joint& j) {
  std::printf("%lg -> ", v);
  const double w = std::fabs(win.ref - v);
  std::printf("%lg -> ", w);
  if (w >= win.hi) {
    if (j.state == 0) j.add += j.last - j.sub;
    j.state = 1;
    std::printf(" skip1  add=%lg  sub=%lg\n", j.add, j.sub);
    return false;
  }
  if (w < win.lo) {
    if (j.state != 0) j.state = 2;
    std::printf(" skip%d:  add=%lg  sub=%lg\n", j.state, j.add, j.sub);
    return false;
  }
  if (j.state == 2) {
    j.sub = w;
    std::printf(" (new sub=%lg)  ", j.sub);
    j.state = 0;
  }
  if (j.state == 1) {
    std::printf("skip3\n");
    return false;
  }
  j.last = w;
  const double c = w + j.add - j.sub;
  std::printf("%lg\n", c);
  rcvr_status.pps_offset = static_cast<float>(c * 1e9);          // ns
  rcvr_status.osc_offset = static_cast<float>(c * 1e9 / 100.0);  // scaled back by 100 in the computation
  adev_add_sample();
  return true;
}

// What the tables will rest on, which the trace alone does not say: the
// window, how many readings passed it, the 22000 limit, and the program
// that has neither.
void print_limits(const Window& win, long accepted, long readings) {
  if (readings > 0)
    std::printf(" accepted %ld of %ld readings: %lg <= |%lg - reading| < %lg; the tables use the newest %d\n",
                accepted, readings, win.lo, win.ref, win.hi, ADEV_Q_MAX_COUNT);
  std::printf(" every reading, any kind of deviation, with bounds: vdoc-stab FILE (man vdoc-stab)\n");
}

// The operator reads the trace before the screen takes over; a run without
// a keyboard goes on at once.
void wait_for_key() {
  std::putchar('\a');
  std::fflush(stdout);
  if (options.batch || !stdin_is_terminal()) return;
  wait_terminal_key();
}

}  // namespace

void adev_read_file(const std::string& name) {
  std::printf("opening adev file: %s\n", name.c_str());
  std::fflush(stdout);
  // Only a regular file: a FIFO without a writer would hang the start.
  std::string why;
  std::FILE* f = open_read_regular(name.c_str(), why);
  if (!f) {
    std::printf("cannot open adev file %s: %s\n", name.c_str(), why.c_str());
    adev_mode.adev_from_file = false;
    return;
  }

  double max = -1e50, min = 1e50, prev = 0, v = 0;
  long trend = 0, unreadable = 0;
  bool outside = false;
  while (next_reading(f, v, unreadable)) {
    if (v >= max) max = v;
    if (v < min) min = v;
    if (v < window_low || v > window_high) outside = true;
    if (v > prev) ++trend;
    if (v < prev) --trend;
    prev = v;
  }
  if (std::ferror(f)) {  // a read fault: no analysis of part of the file
    std::printf("cannot read adev file %s: %s\n", name.c_str(), std::strerror(errno));
    std::fclose(f);
    adev_mode.adev_from_file = false;
    return;
  }
  std::printf(" min=%lg  max=%lg trend=%ld\n", min, max, trend);
  if (unreadable > 0) std::printf(" %ld lines without a reading ignored\n", unreadable);

  const Window win = choose_window(outside, trend, min, max);
  Joint joint;
  std::rewind(f);
  std::printf("opened adev file\n");
  long again = 0, readings = 0, accepted = 0;
  for (; next_reading(f, v, again); ++readings)
    if (take_reading(v, win, joint)) ++accepted;
  std::fclose(f);
  print_limits(win, accepted, readings);

  adev_mode.adev_period = file_period;
  adev_state.adev_pps_refresh = ADEV_REFRESH_REPORTS;
  adev_state.adev_osc_refresh = ADEV_REFRESH_REPORTS;
  wait_for_key();
}

}  // namespace vdoc
