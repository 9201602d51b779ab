#include "core/hook_events.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/options.h"
#include "display/code_text_tables.h"
#include "platform/hook_runner.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

std::string hex_word(uint16_t w) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", w);
  return text;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return stamp;
}

}  // namespace

bool hook_events_start(std::string& error) {
  if (options.hook_program.empty()) return true;
  if (hook_start(options.hook_program, std::chrono::seconds(HOOK_TIME_LIMIT_S), error)) return true;
  error = options.hook_program + ": " + error;
  return false;
}

void hook_events_tell(bool alarm, const char* text) {
  if (options.hook_program.empty()) return;
  const RcvrStatus& r = rcvr_status;
  hook_event(alarm ? HOOK_ALARM : HOOK_STATE,
             {std::string("VDOC_EVENT=") + (alarm ? "alarm" : "state"), std::string("VDOC_TEXT=") + text,
              "VDOC_TIME=" + utc_now(), "VDOC_RECEIVER_MODE=" + code_label(rcvr_mode_texts, r.rcvr_mode),
              "VDOC_GPS_STATUS=" + code_label(gps_status_texts, r.gps_status),
              "VDOC_DISCIPLINE_MODE=" + code_label(disc_mode_texts, r.disc_mode),
              "VDOC_DISCIPLINE_STATE=" + code_label(disc_activity_texts, r.disc_activity),
              "VDOC_CRITICAL_ALARMS=" + hex_word(r.critical_alarms), "VDOC_MINOR_ALARMS=" + hex_word(r.minor_alarms)});
}

}  // namespace vdoc
