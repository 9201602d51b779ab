/*
 * Formats a sentence about a key action and passes it to tell, which sends it first to event_line
 * and then, with the receiver's tow added, to the log. Switching the log uses the same path, so
 * its order against log_open and log_close matters.
 */
#include "keys/command_events.h"

#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "platform/events.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

void log_operator_line(const char* text) {
  log_line("#! %s: at tow %lu\n", text, static_cast<unsigned long>(rcvr_status.tow));
  log_flush();
}

void tell(const char* text) {
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  event_line("%s", text);
  log_operator_line(text);
}

}  // namespace

const char* command_text(const char* prompt) {
  if (!prompt) return "save the settings in the receiver's memory";
  constexpr char lead_in[] = "This will ";
  // sizeof counts the closing null, hence the minus 1: ten characters are compared and skipped.
  // The result points into prompt and lives only as long.
  return std::strncmp(prompt, lead_in, sizeof lead_in - 1) == 0 ? prompt + sizeof lead_in - 1 : prompt;
}

void note_operator_command(int key, const char* what) {
  char text[160];
  std::snprintf(text, sizeof text, "operator command (key %c): %s", key, what);
  tell(text);
}

void note_filter_toggle(int key, bool on) {
  static constexpr struct {
    int key;
    const char* name;
  } filter_names[] = {{'p', "PV"}, {'s', "static"}, {'a', "altitude"}, {'k', "Kalman"}};
  // Stays for a key that is not in the table.
  const char* name = "?";
  for (const auto& f : filter_names)
    if (f.key == key) name = f.name;
  char text[160];
  std::snprintf(text, sizeof text, "operator command (keys f %c): %s filter %s", key, name, on ? "on" : "off");
  tell(text);
}

void switch_log_by_key() {
  if (log_wanted()) {
    tell("log switched off by the operator (key l)");
    log_close();
    return;
  }
  log_open();
  if (log_held_elsewhere()) {
    // Another program writes this log: two writers would mix their rows.
    log_close();
    return;
  }
  tell("log switched on by the operator (key l)");
}

}  // namespace vdoc
