#include "core/options.h"

#include <cctype>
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
#include "net/time_sample.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// An unsigned decimal number at the start of text (after blanks, as scanf
// reads it), held to max so that a large value does not wrap round to a
// small one. False when the text does not begin with such a number: a
// minus sign is not read as a huge value.
bool read_unsigned(const char* text, unsigned long max, unsigned long& out) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '+') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  errno = 0;
  const unsigned long v = std::strtoul(text, nullptr, 10);
  out = (errno == ERANGE || v > max) ? max : v;
  return true;
}

}  // namespace

char parse_option(const char* arg) {
  if (arg[0] != '/' && arg[0] != '-') return ' ';
  const char c = fold(arg[1]);
  if (c == 0) return 0;  // a lone / or -
  // The third character separates the value and is not examined.
  const bool has_value = arg[2] != 0;
  const char* value = has_value ? arg + 3 : nullptr;

  // /pic=T,... names a word, not a letter: /p followed by "ic" would turn
  // the PPS output off instead of taking pictures.
  if (fold(arg[1]) == 'p' && fold(arg[2]) == 'i' && fold(arg[3]) == 'c')
    return arg[4] != 0 && parse_picture_times(arg + 5, options.picture_times) ? 0 : 'p';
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
      // An infinite or undefined delay would be sent to the receiver as it is.
      if (has_value && std::sscanf(value, "%lf", &ns) == 1 && std::isfinite(ns)) options.cable_delay = ns / 1e9;
      return 0;
    }
    case 'd': options.plot_debug = true; return 0;
    case 'g': options.start_gps = true; options.start_utc = false; return 0;
    case 'i':
      if (has_value) {
        float v;
        if (std::sscanf(value, "%f", &v) == 1) options.plot_interval = v;
        if (!(options.plot_interval >= 1.0f)) options.plot_interval = 1.0f;
      } else {
        options.plot_interval = options.plot_interval == 1.0f ? 10.0f : 1.0f;
      }
      return 0;
    case 'l':
      if (has_value) {
        unsigned long v;
        if (read_unsigned(value, UINT16_MAX, v)) options.log_interval = static_cast<uint16_t>(v);
        if (options.log_interval == 0) options.log_interval = 1;
      }
      log_open();
      return 0;
    case 'p': options.start_pps = true; options.pps_enable = !options.pps_enable; return 0;
    case 's': {
      options.survey_fixes = 2000;
      unsigned long v;
      if (has_value && read_unsigned(value, UINT32_MAX, v)) options.survey_fixes = static_cast<uint32_t>(v);
      return 0;
    }
    case 't': options.text_mode = 2; return 0;
    case 'u': options.start_utc = true; options.start_gps = false; return 0;
    case 'v': options.screen_size = fold(arg[2]); return 0;
    case 'a': options.stab_after_lock = true; return 0;
    case 'x':
      adev_from_file = true;
      if (has_value) adev_file_name = value;
      return 0;
    case '+': options.start_pps = true; options.pps_polarity = 0; options.pps_enable = true; return 0;
    case '-': options.start_pps = true; options.pps_polarity = 1; options.pps_enable = true; return 0;
    case '^': options.start_osc = true; options.osc_polarity ^= 1; return 0;
    case 'y':
      if (!has_value || *value == 0) return c;
      options.device_path = value;
      return 0;
    case 'w':
      if (!has_value || *value == 0) return c;
      options.capture_path = value;
      return 0;
    case 'r': {
      std::string why;
      if (has_value && !relay_target_valid(value, why)) return c;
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
      if (!has_value || *value == 0) return c;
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
        if (!read_unsigned(value, UINT32_MAX, v) || v == 0) return c;
        options.batch_seconds = static_cast<uint32_t>(v);
      }
      return 0;
    }
    default: return c;
  }
}

void print_usage(char rejected) {
  std::printf("Vellacor's Disciplined Oscillator Control Program\n");
  std::printf("Trimble Thunderbolt Version: %s\n", version_text);
  std::printf("\n");
  std::printf("Monitors and controls a Trimble Thunderbolt GPS disciplined oscillator over TSIP.\n");
  std::printf("Keys: SPACE shows the command keys, ESC leaves the program.\n");
  std::printf("\n");
  if (rejected != 0) std::printf("*** ERROR: Invalid command line option: %c\n", rejected);
  std::printf("Valid options are:\n");
  std::printf("   /2     - Use COM2\n");
  std::printf("   /c[=#] - set cable delay to # ns (default=77.03 ns)\n");
  std::printf("   /g     - sync outputs to GPS time (default is GPS time)\n");
  std::printf("   /i[=#] - Set plot interval to # seconds (default=10 seconds)\n");
  std::printf("   /l[=#] - write log file %s every # seconds (default=1)\n", log_file_name);
  std::printf("   /p     - Disable PPS output signal\n");
  std::printf("   /s[=#] - do self survey (# fixes, default=%ld)\n", 2000L);
  std::printf("   /t     - force text mode (default is 1024x768x256 graphics)\n");
  std::printf("   /u     - sync outputs to UTC time (default is GPS time)\n");
  std::printf("   /+     - sync PPS signal rising edge to time\n");
  std::printf("   /-     - sync PPS signal falling edge to time\n");
  std::printf("   /^     - sync OSC signal falling edge to time\n");
  std::printf("   /vs    - small video screen (mode 259: 800x600)\n");
  std::printf("   /vm    - medium video screen (mode 261: 1024x768 - default)\n");
  std::printf("   /vl    - large video screen (mode 263: 1280x960)\n");
  std::printf("   /y=#   - receiver on serial device # (or a capture file to replay, sim, or tcp:HOST:PORT)\n");
  std::printf("   /w=#   - write every received byte to file # (a capture to replay)\n");
  std::printf("   /r[=#] - relay received bytes (to gpsd) on # = [ADDR:]PORT (default=127.0.0.1:%d), or pty:PATH\n",
              static_cast<int>(RELAY_DEFAULT_PORT));
  std::printf("   /k=#   - feed the receiver's time to chrony or ntpd: # = sock:PATH or shm:UNIT [:delay=MS]\n");
  std::printf("   /b[=#] - batch run: unpaced, off-screen, no keys (# simulated seconds, default=86400)\n");
  std::printf("   /pic=# - at the end of second # of the run (a list: #,#,...) write vdoc-#s.png and vdoc-#s.txt\n");
  std::printf("   /e=#   - run program # on every receiver state change and alarm\n");
  std::printf("   /a     - start the live stability statistics once the phase is locked (key n restarts them)\n");
  std::printf("   /n[=#] - status web page, JSON and Prometheus metrics on # = [ADDR:]PORT (default=127.0.0.1:9947)\n");
  std::printf("   /o=#   - holdover time budget of # ns (default=1000)\n");
  std::fflush(stdout);
}

void print_version() {
  std::printf("vdoc %s\n", version_text);
  std::printf("Vellacor's Disciplined Oscillator Control Program for the Trimble Thunderbolt\n");
  std::fflush(stdout);
}

void fill_blank_line() {
  const int n = screen_layout.text_cols < BLANK_LINE_SIZE - 1 ? screen_layout.text_cols : BLANK_LINE_SIZE - 1;
  std::memset(blank_line, ' ', n);
  blank_line[n] = 0;
}


}  // namespace vdoc
