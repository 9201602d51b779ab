// The status-change lines: one per status field or alarm word that changed
// since the last accepted supplemental report, in the log and on standard
// error.
#include <span>
#include <string>

#include "display/code_text_tables.h"
#include "display/format_text.h"
#include "log/log.h"
#include "platform/events.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

struct StatusField {
  const char* lead_in;
  uint8_t RcvrStatus::*current;
  uint8_t LogState::*logged;  // the value the log last told
  const CodeTable& texts;
};

const StatusField status_fields[] = {
    {"#! new reciever mode: ", &RcvrStatus::rcvr_mode, &LogState::logged_rcvr_mode, rcvr_mode_texts},
    {"#! new gps status: ", &RcvrStatus::gps_status, &LogState::logged_gps_status, gps_status_texts},
    {"#! new discipline mode: ", &RcvrStatus::disc_mode, &LogState::logged_disc_mode, disc_mode_texts},
    {"#! new discipline state: ", &RcvrStatus::disc_activity, &LogState::logged_disc_activity, disc_activity_texts},
};

struct AlarmWord {
  const char* lead_in;  // with the new word
  uint16_t RcvrStatus::*current;
  uint16_t RcvrStatus::*logged;
  std::span<const AlarmLine> lines;
};

const AlarmWord alarm_words[] = {
    {"#! new critical alarm state %04X:  ", &RcvrStatus::critical_alarms, &RcvrStatus::logged_critical_alarms,
     critical_alarm_lines},
    {"#! new minor alarm state %04X:  ", &RcvrStatus::minor_alarms, &RcvrStatus::logged_minor_alarms,
     minor_alarm_lines},
};

std::string format_code(const char* format, unsigned code) {
  char text[64];
  format_textf(text, sizeof text, format, code);
  return text;
}

// A changed status field or alarm word: an event on standard error, and a
// "#!" line in the log while it is open.
void report_change(std::string line, bool alarm) {
  char tail[32];
  format_textf(tail, sizeof tail, ": at tow %lu", static_cast<unsigned long>(rcvr_status.tow));
  line += tail;
  const char* text = line.c_str() + 3;  // without the "#! "
  event_report(alarm ? EVENT_ALARM : EVENT_STATE, alarm ? EVENT_WARNING : EVENT_INFO, "%s", text);
  log_line("%s\n", line.c_str());
  if (log_state.change_handler) log_state.change_handler(alarm, text);
}

void compare_field(const StatusField& f) {
  const uint8_t now = rcvr_status.*f.current;
  uint8_t& logged = log_state.*f.logged;
  if (now != logged) report_change(f.lead_in + code_log_text(f.texts, now), false);
  logged = now;
}

void compare_alarms(const AlarmWord& w) {
  const uint16_t now = rcvr_status.*w.current;
  uint16_t& logged = rcvr_status.*w.logged;
  if (now != logged) {
    std::string line = format_code(w.lead_in, now);
    for (const AlarmLine& a : w.lines)
      if ((now ^ logged) & a.mask) line += alarm_shown(a, now).log;
    report_change(line, true);
  }
  logged = now;
}

}  // namespace

void log_status_changes() {
  log_retry_due();
  for (const StatusField& f : status_fields) compare_field(f);
  for (const AlarmWord& w : alarm_words) compare_alarms(w);
  log_flush();
  if (log_state.status_handler) log_state.status_handler();
}

void set_change_handlers(ChangeHandler on_change, StatusHandler on_status) {
  log_state.change_handler = on_change;
  log_state.status_handler = on_status;
}

}  // namespace vdoc
