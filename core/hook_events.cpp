#include "core/hook_events.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/options.h"
#include "display/code_text_tables.h"
#include "platform/events.h"
#include "platform/hook_runner.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

// Four digits keep the width fixed: 0x1F gives 001F, and a word with no alarms gives 0000.
std::string hex_word(uint16_t w) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", w);
  return text;
}

// UTC to the second with a closing Z; gmtime_r fills the local utc, so no static buffer is shared
// between threads.
std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return stamp;
}

// The event line's text without the blanks that pad the panel's fixed-width
// texts: "state 007A:  Antenna open   No sats usable   : at" becomes
// "state 007A: Antenna open, No sats usable: at".
std::string unpadded(const char* text) {
  std::string out;
  for (const char* c = text; *c;) {
    if (*c != ' ') {
      out += *c++;
      continue;
    }
    const char* run = c;
    while (*c == ' ') ++c;
    if (*c == 0 || *c == ':' || out.empty()) continue;
    out += (c - run == 1 || out.back() == ':') ? " " : ", ";
  }
  return out;
}

constexpr HookKind hook_kinds[EVENT_KINDS] = {HOOK_STATE, HOOK_ALARM, HOOK_DATA, HOOK_DEVICE, HOOK_LOG, HOOK_KINDS};

// with_state: the program thread's own event, so the receiver's state may be
// read; the device's events come from the serial reader.
void tell(EventKind kind, EventSeverity severity, const char* text, bool with_state) {
  std::vector<std::string> env = {std::string("VDOC_EVENT=") + event_kind_name(kind), "VDOC_TEXT=" + unpadded(text),
                                  std::string("VDOC_SEVERITY=") + event_severity_name(severity),
                                  "VDOC_TIME=" + utc_now()};
  if (with_state) {
    const RcvrStatus& r = rcvr_status;
    env.insert(env.end(), {"VDOC_RECEIVER_MODE=" + code_label(rcvr_mode_texts, r.rcvr_mode),
                           "VDOC_GPS_STATUS=" + code_label(gps_status_texts, r.gps_status),
                           "VDOC_DISCIPLINE_MODE=" + code_label(disc_mode_texts, r.disc_mode),
                           "VDOC_DISCIPLINE_STATE=" + code_label(disc_activity_texts, r.disc_activity),
                           "VDOC_CRITICAL_ALARMS=" + hex_word(r.critical_alarms),
                           "VDOC_MINOR_ALARMS=" + hex_word(r.minor_alarms)});
  }
  hook_event(hook_kinds[kind], std::move(env));
}

// The events that are not receiver state changes or alarms (those come
// with their state from the log's comparison).
void on_event(EventKind kind, EventSeverity severity, const char* text) {
  if (kind == EVENT_STATE || kind == EVENT_ALARM || kind == EVENT_NOTE) return;
  tell(kind, severity, text, kind != EVENT_DEVICE);
}

}  // namespace

bool hook_events_start(std::string& error) {
  if (options.hook_program.empty()) return true;
  if (!hook_start(options.hook_program, std::chrono::seconds(HOOK_TIME_LIMIT_S), error)) {
    error = options.hook_program + ": " + error;
    return false;
  }
  set_event_listener(on_event);
  return true;
}

void hook_events_tell(bool alarm, const char* text) {
  if (options.hook_program.empty()) return;
  tell(alarm ? EVENT_ALARM : EVENT_STATE, alarm ? EVENT_WARNING : EVENT_INFO, text, true);
}

}  // namespace vdoc
