// The status-change lines: one per status field or alarm word that an
// accepted supplemental report changed, in the log and on standard error.
#include <span>
#include <string>
#include <vector>

#include "display/code_text_tables.h"
#include "display/format_text.h"
#include "log/log.h"
#include "platform/events.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

// The member pointer lets one loop read the same field from both the old and the new words, so a
// further code field needs only a table row.
struct StatusField {
  const char* lead_in;
  uint8_t StatusWords::*code;
  const CodeTable& texts;
};

const StatusField status_fields[] = {
    {"new reciever mode: ", &StatusWords::rcvr_mode, rcvr_mode_texts},
    {"new gps status: ", &StatusWords::gps_status, gps_status_texts},
    {"new discipline mode: ", &StatusWords::disc_mode, disc_mode_texts},
    {"new discipline state: ", &StatusWords::disc_activity, disc_activity_texts},
};

// lead_in doubles as the format given to format_code, so it must hold exactly one conversion, for
// an unsigned value.
struct AlarmWord {
  const char* lead_in;  // with the new word
  uint16_t StatusWords::*word;
  std::span<const AlarmLine> lines;
};

const AlarmWord alarm_words[] = {
    {"new critical alarm state %04X:  ", &StatusWords::critical_alarms, critical_alarm_lines},
    {"new minor alarm state %04X:  ", &StatusWords::minor_alarms, minor_alarm_lines},
};

std::string format_code(const char* format, unsigned code) {
  char text[64];
  format_textf(text, sizeof text, format, code);
  return text;
}

}  // namespace

std::vector<StatusChangeLine> status_change_lines(const StatusWords& before, const StatusWords& after, uint32_t tow) {
  std::vector<StatusChangeLine> lines;
  for (const StatusField& f : status_fields) {
    const uint8_t now = after.*f.code;
    if (now != before.*f.code) lines.push_back({false, f.lead_in + code_log_text(f.texts, now)});
  }
  for (const AlarmWord& w : alarm_words) {
    const uint16_t now = after.*w.word, was = before.*w.word;
    if (now == was) continue;
    std::string line = format_code(w.lead_in, now);
    // The XOR leaves just the bits that flipped: from 0003 to 0006 it is 0005, so a line with mask
    // 0002 is skipped. The text comes from the new word, so a cleared alarm is named too.
    for (const AlarmLine& a : w.lines)
      if ((now ^ was) & a.mask) line += alarm_shown(a, now).log;
    lines.push_back({true, line});
  }
  // Added last, so that every line, code or alarm, ends with the same time; ten digits at most fit
  // the buffer.
  char tail[32];
  format_textf(tail, sizeof tail, ": at tow %lu", static_cast<unsigned long>(tow));
  for (StatusChangeLine& l : lines) l.text += tail;
  return lines;
}

// The retry and the flush run even when nothing changed. The time comes from the global
// rcvr_status, not from the arguments, so it must be current before the call.
void log_status_changes(const StatusWords& before, const StatusWords& after) {
  log_retry_due();
  if (before != after) {
    // Each change: an event on standard error, and a "#!" line in the log
    // while it is open.
    for (const StatusChangeLine& l : status_change_lines(before, after, rcvr_status.tow)) {
      // The text goes through "%s" so that a percent sign in it is not read as a format.
      event_report(l.alarm ? EVENT_ALARM : EVENT_STATE, l.alarm ? EVENT_WARNING : EVENT_INFO, "%s", l.text.c_str());
      log_line("#! %s\n", l.text.c_str());
    }
  }
  log_flush();
}

}  // namespace vdoc
