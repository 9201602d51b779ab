#include "core/options.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adev/adev_file.h"
#include "core/pictures.h"
#include "log/log.h"
#include "net/relay.h"
#include "platform/events.h"
#include "sim/settings.h"
#include "net/time_sample.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

// Folds ASCII letters only, whatever the locale; digits and signs pass unchanged.
char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// An unsigned decimal number that is the whole text (blanks before it, as
// scanf reads them), held to max so that a large value does not wrap round
// to a small one. False for anything else: a minus sign, a unit after the
// digits or an empty text is not taken for a number.
bool read_unsigned(const char* text, unsigned long max, unsigned long& out) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '+') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (*end != 0) return false;
  out = (errno == ERANGE || v > max) ? max : v;
  return true;
}

// A finite decimal number that is the whole text.
bool read_number(const char* text, double& out) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != 0 || !std::isfinite(v) || errno == ERANGE) return false;
  out = v;
  return true;
}

// The receiver takes the cable delay as seconds of signal travel: beyond a
// millisecond either way no antenna cable or compensation is meant.
constexpr double CABLE_DELAY_LIMIT_NS = 1e6;

// A simulator named with settings (sim:NAME=VALUE:...) is checked here, so
// that a mistyped setting is named as one, before anything is opened.
bool simulator_settings_valid(const char* device, std::string* why) {
  if (std::strncmp(device, "sim:", 4) != 0) return true;
  sim::Settings settings;
  std::string error;
  if (sim::apply_settings(settings, device + 4, ':', error)) return true;
  // tbsim's own setting, easily carried over.
  if (error == "unknown setting 'seconds'") error += " (a simulated run's length is /b=N)";
  if (why) *why = "simulator setting: " + error;
  return false;
}

char refuse(char option, std::string* why, const char* reason) {
  if (why) *why = reason;
  return option;
}

}  // namespace

char parse_option(const char* arg, std::string* why) {
  if (why) why->clear();
  if (arg[0] != '/' && arg[0] != '-') return ' ';
  // Words such as --daemon would otherwise be read as the option - (PPS
  // on the falling edge); --help and --version are taken before parsing.
  if (arg[0] == '-' && arg[1] == '-')
    return refuse('-', why, "options begin with one / or -; the only words are --help and --version");
  const char c = fold(arg[1]);
  if (c == 0) return 0;  // a lone / or -
  // The third character separates the value and is not examined.
  const bool has_value = arg[2] != 0;
  const char* value = has_value ? arg + 3 : nullptr;

  // /pic=T,... names a word, not a letter: /p followed by "ic" would turn
  // the PPS output off instead of taking pictures.
  if (fold(arg[1]) == 'p' && fold(arg[2]) == 'i' && fold(arg[3]) == 'c')
    return arg[4] != 0 && parse_picture_times(arg + 5, options.picture_times)
               ? 0
               : refuse('p', why, "the pictures' times are seconds of the run: /pic=T or /pic=T,T,...");
  if (c >= '0' && c <= '9') {
    // Held to the field, so that no number wraps round to a port that exists.
    const long port = std::strtol(arg + 1, nullptr, 10);
    options.com_port = static_cast<int16_t>(port < INT16_MAX ? port : INT16_MAX);
    return 0;
  }
  switch (c) {
    case 'c': {
      options.start_pps = true;
      double ns;
      if (!has_value) return 0;
      if (!read_number(value, ns)) return refuse(c, why, "the cable delay is a number of nanoseconds");
      if (std::fabs(ns) > CABLE_DELAY_LIMIT_NS)
        return refuse(c, why, "the cable delay is at most 1000000 ns (1 ms) either way");
      options.cable_delay = ns / 1e9;
      return 0;
    }
    case 'd': options.plot_debug = true; return 0;
    case 'g': options.start_gps = true; options.start_utc = false; return 0;
    case 'i':
      if (has_value) {
        double v;
        if (!read_number(value, v)) return refuse(c, why, "the plot interval is a number of seconds");
        options.plot_interval = v < 1.0 ? 1.0f : static_cast<float>(std::min(v, static_cast<double>(FLT_MAX)));
      } else {
        options.plot_interval = options.plot_interval == 1.0f ? 10.0f : 1.0f;
      }
      return 0;
    case 'l':
      if (has_value) {
        unsigned long v;
        if (!read_unsigned(value, UINT16_MAX, v))
          return refuse(c, why, "the log interval is a whole number of seconds");
        options.log_interval = v == 0 ? 1 : static_cast<uint16_t>(v);
      }
      // Opened once the whole command line is accepted.
      options.log_at_start = true;
      return 0;
    case 'p': options.start_pps = true; options.pps_enable = !options.pps_enable; return 0;
    case 's': {
      options.survey_fixes = 2000;
      unsigned long v;
      if (!has_value) return 0;
      if (!read_unsigned(value, UINT32_MAX, v)) return refuse(c, why, "the survey length is a whole number of fixes");
      options.survey_fixes = static_cast<uint32_t>(v);
      return 0;
    }
    case 't': options.text_mode = 2; return 0;
    case 'u': options.start_utc = true; options.start_gps = false; return 0;
    case 'v': options.screen_size = fold(arg[2]); return 0;
    case 'a': options.stab_after_lock = true; return 0;
    case 'm': options.export_at_exit = true; return 0;
    case 'x':
      adev_mode.adev_from_file = true;
      if (has_value) adev_mode.adev_file_name = value;
      return 0;
    case '+': options.start_pps = true; options.pps_polarity = 0; options.pps_enable = true; return 0;
    case '-': options.start_pps = true; options.pps_polarity = 1; options.pps_enable = true; return 0;
    case '^': options.start_osc = true; options.osc_polarity ^= 1; return 0;
    case 'y':
      if (!has_value || *value == 0) return refuse(c, why, "the receiver's device, file, sim or tcp:HOST:PORT is missing");
      if (!simulator_settings_valid(value, why)) return c;
      options.device_path = value;
      return 0;
    case 'w':
      if (!has_value || *value == 0) return refuse(c, why, "the capture file's name is missing");
      options.capture_path = value;
      return 0;
    case 'r': {
      std::string reason;
      if (has_value && !relay_target_valid(value, reason)) {
        if (why) *why = reason;
        return c;
      }
      options.relay = true;
      options.relay_target = has_value ? value : "";
      return 0;
    }
    case 'k': {
      TimeFeedTarget target;
      std::string why;
      if (!has_value || !parse_time_feed_target(value, target, why)) return c;
      options.time_feeds.push_back(value);
      return 0;
    }
    case 'e':
      if (!has_value || *value == 0) return refuse(c, why, "the hook program's name is missing");
      options.hook_program = value;
      return 0;
    case 'n':
      options.status_server = true;
      options.status_listen = has_value ? value : "";
      return 0;
    case 'o': {
      // The time error a holdover may build up before its budget is spent.
      char* end = nullptr;
      const double ns = has_value ? std::strtod(value, &end) : 0.0;
      if (!has_value || end == value || *end != 0 || !std::isfinite(ns) || ns <= 0) return c;
      options.holdover_budget_ns = ns;
      return 0;
    }
    case 'b': {
      options.batch = true;
      if (has_value) {
        unsigned long v;
        if (!read_unsigned(value, UINT32_MAX, v) || v == 0)
          return refuse(c, why, "the batch length is a whole number of seconds, at least 1");
        options.batch_seconds = static_cast<uint32_t>(v);
      }
      return 0;
    }
    default: return c;
  }
}

void print_usage(const char* rejected, const std::string& why) {
  // Asked for, the text is the output; after a refusal it is the error.
  FILE* out = rejected ? stderr : stdout;
  std::fprintf(out, "Vellacor's Disciplined Oscillator Control Program\n");
  std::fprintf(out, "Trimble Thunderbolt Version: %s\n", version_text);
  std::fprintf(out, "\n");
  std::fprintf(out, "Monitors and controls a Trimble Thunderbolt GPS disciplined oscillator over TSIP.\n");
  std::fprintf(out, "Keys: SPACE shows the command keys, ESC leaves the program.\n");
  std::fprintf(out, "\n");
  std::fflush(out);
  if (rejected && why.empty()) error_line("*** ERROR: Invalid command line option: %s", rejected);
  if (rejected && !why.empty()) error_line("*** ERROR: Invalid command line option: %s: %s", rejected, why.c_str());
  std::fprintf(out, "Valid options are:\n");
  std::fprintf(out, "   /2     - Use COM2\n");
  std::fprintf(out, "   /c[=#] - set cable delay to # ns (default=77.03 ns)\n");
  std::fprintf(out, "   /g     - sync outputs to GPS time (default is GPS time)\n");
  std::fprintf(out, "   /i[=#] - Set plot interval to # seconds (default=10 seconds)\n");
  std::fprintf(out, "   /l[=#] - write log file %s every # seconds (default=1)\n", log_file_name);
  std::fprintf(out, "   /p     - Disable PPS output signal\n");
  std::fprintf(out, "   /s[=#] - do self survey (# fixes, default=%ld)\n", 2000L);
  std::fprintf(out, "   /t     - force text mode (default is 1024x768x256 graphics)\n");
  std::fprintf(out, "   /u     - sync outputs to UTC time (default is GPS time)\n");
  std::fprintf(out, "   /+     - sync PPS signal rising edge to time\n");
  std::fprintf(out, "   /-     - sync PPS signal falling edge to time\n");
  std::fprintf(out, "   /^     - sync OSC signal falling edge to time\n");
  std::fprintf(out, "   /vs    - small video screen (mode 259: 800x600)\n");
  std::fprintf(out, "   /vm    - medium video screen (mode 261: 1024x768 - default)\n");
  std::fprintf(out, "   /vl    - large video screen (mode 263: 1280x960)\n");
  std::fprintf(out, "   /y=#   - receiver on serial device # (or a capture file to replay, sim, or tcp:HOST:PORT)\n");
  std::fprintf(out, "   /w=#   - write every received byte to file # (a capture to replay)\n");
  std::fprintf(out, "   /r[=#] - relay received bytes (to gpsd) on # = [ADDR:]PORT (default=127.0.0.1:%d), or pty:PATH\n",
              static_cast<int>(RELAY_DEFAULT_PORT));
  std::fprintf(out, "   /k=#   - feed the receiver's time to chrony or ntpd: # = sock:PATH or shm:UNIT [:delay=MS]\n");
  std::fprintf(out, "   /b[=#] - batch run: unpaced, off-screen, no keys (# simulated seconds, default=86400)\n");
  std::fprintf(out, "   /pic=# - at the end of second # of the run (a list: #,#,...) write vdoc-#s.png and vdoc-#s.txt\n");
  std::fprintf(out, "   /e=#   - run program # on every receiver state change and alarm\n");
  std::fprintf(out, "   /a     - start the live stability statistics once the phase is locked (key n restarts them)\n");
  std::fprintf(out, "   /m     - at exit write the run's phase and frequency records (key m: now)\n");
  std::fprintf(out, "   /n[=#] - status web page, JSON and Prometheus metrics on # = [ADDR:]PORT (default=127.0.0.1:9947)\n");
  std::fprintf(out, "   /o=#   - holdover time budget of # ns (default=1000)\n");
  std::fflush(out);
}

void print_version() {
  std::printf("vdoc %s\n", version_text);
  std::printf("Vellacor's Disciplined Oscillator Control Program for the Trimble Thunderbolt\n");
  std::fflush(stdout);
}

void fill_blank_line() {
  // Held to one below the array size so that the terminator fits. text_cols must be set by now, so
  // start_up calls compute_layout first.
  const int n = screen_layout.text_cols < BLANK_LINE_SIZE - 1 ? screen_layout.text_cols : BLANK_LINE_SIZE - 1;
  std::memset(blank_line, ' ', n);
  blank_line[n] = 0;
}


}  // namespace vdoc
