/*
 * Turns NAME=VALUE text into a Settings, and works out from a parsed fault whether it is in effect
 * at a given run second. apply_settings cuts the text into pairs for apply_setting, which uses a
 * range-checked number reader or one of the two list parsers. These parsers stop at the first bad
 * item and fill error, but what they stored before it stays, so after false the caller holds a
 * partly changed result. first_second combines start and ahead to line a live run up with the
 * receiver's clock.
 */
#include "sim/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vdoc::sim {

namespace {

struct FaultInfo {
  FaultKind kind;
  const char* name;
  uint32_t length;  // default duration, s
};

// Serves both directions: parse_one_fault looks up by name, fault_name by kind. A kind without a
// row here cannot be requested and is shown as "?".
constexpr FaultInfo fault_table[] = {
    {FaultKind::CORRUPT, "corrupt", 1},   {FaultKind::DROP, "drop", 1},
    {FaultKind::GARBAGE, "garbage", 1},   {FaultKind::UNKNOWN, "unknown", 1},
    {FaultKind::TRUNCATE, "truncate", 1}, {FaultKind::OVERLONG, "overlong", 1},
    {FaultKind::NANS, "nan", 1},          {FaultKind::SILENCE, "silence", 10},
    {FaultKind::LEAP, "leap", 1},         {FaultKind::UTC, "utc", 1},
    {FaultKind::ALARMS, "alarms", 120},   {FaultKind::CRITICAL, "critical", 30},
};

// What "all" means: every kind, at times that do not coincide.
constexpr const char* all_faults =
    "corrupt@101/97,drop@151/89,garbage@201/83,unknown@251/79,truncate@301/73,overlong@351/71,"
    "nan@401/67,silence@907+8/3600,alarms@1801+180/7200,critical@2701+30/7200,leap@3599,utc@5399";
// Must equal the earliest @AT in all_faults, because parse_faults subtracts it to shift the whole
// mix.
constexpr uint32_t ALL_FAULTS_FIRST = 101;  // run second of the mix's first fault

// Accepts decimal digits up to max and leaves out untouched on failure. The sign test is needed
// because strtoull takes "-1" and wraps it to a huge value. errno is cleared first because
// strtoull sets it on overflow but never resets it.
bool read_unsigned(const std::string& text, uint64_t max, uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v > max) return false;
  out = v;
  return true;
}

bool read_u32(const std::string& text, uint32_t& out) {
  uint64_t v;
  if (!read_unsigned(text, 0xFFFFFFFFull, v)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// A finite decimal number within [low, high], the whole text.
bool read_real(const std::string& text, double low, double high, double& out) {
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // strtod also reads "nan" and "inf". NaN compares false with both limits, so only the isfinite
  // test stops it.
  if (text.empty() || *end != 0 || !std::isfinite(d) || d < low || d > high) return false;
  out = d;
  return true;
}

// KIND[@AT][+LENGTH][/EVERY]
bool parse_one_fault(const std::string& item, Fault& f, std::string& error) {
  const size_t name_end = item.find_first_of("@+/");
  const std::string name = item.substr(0, name_end);
  const FaultInfo* info = nullptr;
  for (const FaultInfo& fi : fault_table)
    if (name == fi.name) info = &fi;
  if (!info) {
    error = "unknown fault '" + name + "'";
    return false;
  }
  // The initialiser follows the field order at, every, length, which differs from the order in the
  // text. Parts missing from the item keep these values.
  f = Fault{info->kind, 60, 0, info->length};
  size_t pos = name_end;
  // Each pass reads one tag and the digits up to the next tag, so the parts may come in any order
  // and a repeated one overrides. For "silence@907+8/3600" the passes set at 907, length 8 and
  // every 3600. A tag with nothing after it fails in read_u32.
  while (pos != std::string::npos && pos < item.size()) {
    const char tag = item[pos];
    const size_t next = item.find_first_of("@+/", pos + 1);
    const std::string value = item.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    uint32_t v;
    if (!read_u32(value, v)) {
      error = "fault '" + item + "': '" + value + "' is not a number of seconds";
      return false;
    }
    if (tag == '@') f.at = v;
    if (tag == '+') f.length = v == 0 ? 1 : v;
    if (tag == '/') f.every = v;
    pos = next;
  }
  // A fault cannot outlast its own period: "alarms/60" has the default length 120, is cut to 60
  // and so stays active without a gap.
  if (f.every != 0 && f.every < f.length) f.length = f.every;
  return true;
}

}  // namespace

const char* fault_name(FaultKind kind) {
  for (const FaultInfo& fi : fault_table)
    if (fi.kind == kind) return fi.name;
  return "?";
}

bool parse_faults(const std::string& list, std::vector<Fault>& faults, std::string& error) {
  size_t start = 0;
  // With <=, a trailing comma or an empty list gives one last empty item, which is skipped below.
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Only these two forms reach the mix; "all/50" goes on to parse_one_fault and fails as an
    // unknown kind.
    if (item == "all" || item.rfind("all@", 0) == 0) {
      // all@AT: the same mix, its first fault at run second AT.
      uint32_t at = ALL_FAULTS_FIRST;
      if (item.size() > 3 && !read_u32(item.substr(4), at)) {
        error = "fault '" + item + "': all takes only @AT, a number of seconds";
        return false;
      }
      const size_t first = faults.size();
      if (!parse_faults(all_faults, faults, error)) return false;
      // Shifts only the entries just added, keeping their spacing: with all@10, corrupt moves from
      // 101 to 10 and drop from 151 to 60.
      for (size_t i = first; i < faults.size(); ++i) faults[i].at = faults[i].at - ALL_FAULTS_FIRST + at;
    } else if (!item.empty()) {
      Fault f{FaultKind::CORRUPT};
      if (!parse_one_fault(item, f, error)) return false;
      faults.push_back(f);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// Steps are appended in the order given, without sorting. An empty list or a trailing comma is
// accepted, but an empty item between two commas is an error.
bool parse_temp_steps(const std::string& list, std::vector<TempStep>& steps, std::string& error) {
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(start, comma - start);
    const size_t at = item.find('@');
    TempStep step;
    if (at == std::string::npos || !read_real(item.substr(0, at), -50.0, 50.0, step.degrees) ||
        !read_u32(item.substr(at + 1), step.at)) {
      error = "temperature step '" + item + "' is not DEGREES@SECOND (at most 50 degrees)";
      return false;
    }
    steps.push_back(step);
    start = comma + 1;
  }
  return true;
}

// The end is exclusive: with at 907, length 8 and every 3600, seconds 907 to 914 are active, then
// 4507 to 4514. The early return keeps the unsigned subtraction from wrapping.
bool fault_active(const Fault& f, uint64_t t) {
  if (t < f.at) return false;
  const uint64_t since = t - f.at;
  return (f.every == 0 ? since : since % f.every) < f.length;
}

bool fault_starts(const Fault& f, uint64_t t) {
  if (t < f.at) return false;
  const uint64_t since = t - f.at;
  return f.every == 0 ? since == 0 : since % f.every == 0;
}

// Some fields are written before the check is complete, so a rejected value can still change s; a
// bad seed stores 0. The faults and tempstep lists add to what s already holds, while the other
// settings replace it.
bool apply_setting(Settings& s, const std::string& name, const std::string& value, std::string& error) {
  uint64_t v = 0;
  bool ok = true;
  if (name == "seed") {
    ok = read_unsigned(value, ~0ull, v);
    s.seed = v;
  } else if (name == "start") {
    ok = read_unsigned(value, 4102444800ull, v) && v >= 1199145600ull;  // 2008 to 2100
    s.start = static_cast<int64_t>(v);
  } else if (name == "speed") {
    ok = read_real(value, 0, 1e6, s.speed);
  } else if (name == "aging") {
    ok = read_real(value, -100.0, 100.0, s.aging);
  } else if (name == "tempco") {
    ok = read_real(value, -100.0, 100.0, s.tempco);
  } else if (name == "tempswing") {
    ok = read_real(value, 0.0, 30.0, s.tempswing);
  } else if (name == "tempstep") {
    return parse_temp_steps(value, s.temp_steps, error);
  } else if (name == "survey") {
    ok = read_u32(value, s.survey_length);
  } else if (name == "warmup") {
    ok = read_u32(value, s.warmup) && s.warmup <= 86400;
  } else if (name == "ahead") {
    char* end = nullptr;
    const double d = std::strtod(value.c_str(), &end);
    ok = !value.empty() && *end == 0 && std::isfinite(d) && std::fabs(d) <= 86400;
    s.ahead = d;
  } else if (name == "faults") {
    return parse_faults(value, s.faults, error);
  } else {
    error = "unknown setting '" + name + "'";
    return false;
  }
  if (!ok) error = "bad value '" + value + "' for " + name;
  return ok;
}

// With the host at 100.25 s and ahead 0.5, the receiver's clock reads 100.75, so the run starts at
// second 101 after a wait of 250000 us. Exactly on a whole second the next one is taken, with a
// full second's wait. A set start replaces only the label; the wait stays the same.
FirstSecond first_second(const Settings& s, int64_t wall_us) {
  const int64_t receiver_us = wall_us + static_cast<int64_t>(std::llround(s.ahead * 1e6));
  const int64_t second = receiver_us / 1000000 + 1;  // the next whole second of the receiver's clock
  return FirstSecond{s.start != 0 ? s.start : second, second * 1000000 - receiver_us};
}

// Pairs are applied from left to right, so a later one overrides an earlier number. The separator
// must not be a comma if a list is given, since lists use commas themselves. Empty text succeeds,
// but an empty item between separators fails for want of '='.
bool apply_settings(Settings& s, const std::string& text, char separator, std::string& error) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      error = "setting '" + item + "' has no value (NAME=VALUE)";
      return false;
    }
    if (!apply_setting(s, item.substr(0, eq), item.substr(eq + 1), error)) return false;
    start = end + 1;
  }
  return true;
}

// The defaults quoted here repeat the initialisers in Settings, fault_table and ALL_FAULTS_FIRST
// by hand, so they must be changed together.
const char settings_help[] =
    "  seed=N        random seed; the same seed and start give the same run (default 1)\n"
    "  start=T       UTC of the first second, seconds since 1970 (default: now)\n"
    "  speed=X       simulated seconds per real second (default 1; 0: as fast as read)\n"
    "  survey=N      fixes of the self-survey at power-up (default 2000; 0: none)\n"
    "  warmup=S      seconds the oscillator needs to warm up from cold (default 300)\n"
    "  ahead=S       the receiver's clock runs S seconds ahead of the host's (default 0;\n"
    "                negative: behind), as a time source fed from it sees it\n"
    "  aging=PPB     the oscillator's drift, ppb per day (default 0.02)\n"
    "  tempco=PPB    its temperature coefficient, ppb per degree C (default 0.05)\n"
    "  tempswing=C   amplitude of the daily swing of the room's temperature (default 0.8)\n"
    "  tempstep=LIST steps of the room's temperature, comma-separated DEGREES@SECOND\n"
    "                (run seconds; the board follows in about ten minutes)\n"
    "  faults=LIST   faults on request, comma-separated KIND[@AT][+LENGTH][/EVERY]:\n"
    "                at run second AT (default 60), lasting LENGTH s, again every EVERY s.\n"
    "                Kinds: corrupt, drop, garbage, unknown, truncate, overlong, nan,\n"
    "                silence, leap, utc, alarms (antenna open), critical, and all (a mix of\n"
    "                every kind from run second 101, or with all@AT from run second AT).\n";

}  // namespace vdoc::sim
