/*
 * Converts a timing report into a pair of times, the UTC second it names and the system clock at
 * that second, and reads the text that describes a target. The delay parsed from that text comes
 * back as delay_ns when a sample is built. Both functions return false on unusable input and write
 * their result only on success.
 */
#include "net/time_sample.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vdoc {

namespace {

constexpr int64_t NS = 1000000000;
constexpr double MAX_DELAY_MS = 1000;  // a report is sent within its second

}  // namespace

int64_t days_since_1970(int year, unsigned month, unsigned day) {
  // Days from civil: years counted from March, so the leap day ends a year.
  const int y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too: -1 gives era -1 and year 399 of it, so yoe stays within 0
  // to 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0, and (153 * m + 2) / 5 is the number of days before month m: 31 for
  // April.
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 shifts the zero from 0000-03-01 to 1970-01-01.
  // For that date era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool time_sample_of_report(const RcvrStatus& r, int64_t receive_ns, int64_t delay_ns, TimeSample& out) {
  if (r.timing_flags & (FLAG_NO_TIME | FLAG_NO_UTC_OFFSET | FLAG_USER_TIME)) return false;
  const bool utc = (r.timing_flags & FLAG_UTC) != 0;
  // A report already in UTC needs no offset, so an unknown one stops only GPS time.
  if (!utc && r.utc_offset == UTC_OFFSET_UNKNOWN) return false;
  if (r.seconds > 59 || receive_ns <= 0) return false;
  int64_t seconds = days_since_1970(r.year, r.month, r.day) * 86400 + r.hours * 3600 + r.minutes * 60 + r.seconds;
  if (!utc) seconds -= r.utc_offset;  // GPS time runs ahead of UTC by the offset
  out.utc_ns = seconds * NS;
  // The first byte arrives delay_ns after the second began, so the delay is taken off.
  out.system_ns = receive_ns - delay_ns;
  out.leap = (r.minor_alarms & MINOR_ALARM_LEAP_PENDING) ? TIME_LEAP_INSERT : TIME_LEAP_NONE;
  return true;
}

bool parse_time_feed_target(const std::string& text, TimeFeedTarget& out, std::string& error) {
  std::string rest = text;
  TimeFeedTarget t;
  // Searches from the end, so a socket path may itself contain ":delay=" as long as a real delay
  // follows.
  const size_t delay_at = rest.rfind(":delay=");
  if (delay_at != std::string::npos) {
    const std::string value = rest.substr(delay_at + 7);
    char* end = nullptr;
    errno = 0;
    const double ms = std::strtod(value.c_str(), &end);
    // The isfinite test is needed for "nan", which would pass both range comparisons.
    if (value.empty() || *end != 0 || errno != 0 || !std::isfinite(ms) || ms < 0 || ms >= MAX_DELAY_MS) {
      error = "delay=" + value + ": not a serial delay in milliseconds from 0 to below 1000";
      return false;
    }
    // Milliseconds to nanoseconds: 12.5 becomes 12500000.
    t.delay_ns = std::llround(ms * 1e6);
    rest.resize(delay_at);
  }
  if (rest.rfind("sock:", 0) == 0) {
    t.kind = TimeFeedTarget::SOCK;
    t.path = rest.substr(5);
    if (t.path.empty()) {
      error = "sock: needs the path of chronyd's socket (sock:PATH)";
      return false;
    }
  } else if (rest.rfind("shm:", 0) == 0) {
    t.kind = TimeFeedTarget::SHM;
    const std::string unit = rest.substr(4);
    char* end = nullptr;
    const long u = std::strtol(unit.c_str(), &end, 10);
    // A number too large for long comes back as LONG_MAX, so the upper limit rejects it without a
    // look at errno.
    if (unit.empty() || *end != 0 || unit[0] == '-' || unit[0] == '+' || u > 255) {
      error = "shm:" + unit + ": the unit is a number from 0 to 255";
      return false;
    }
    t.unit = static_cast<int>(u);
  } else {
    error = "'" + text + "': use sock:PATH or shm:UNIT";
    return false;
  }
  out = t;
  return true;
}

}  // namespace vdoc
