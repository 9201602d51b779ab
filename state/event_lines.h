// The event lines' state: the lines held while the text screen owns the
// terminal, and who is told of each event. Any thread may write a line.
#pragma once
#include <deque>
#include <string>

#include "state/fresh.h"

namespace vdoc {

// What an event is about; the alarm hook runs one at a time per kind.
enum EventKind { EVENT_STATE, EVENT_ALARM, EVENT_DATA, EVENT_DEVICE, EVENT_LOG, EVENT_NOTE, EVENT_KINDS };
// Syslog priorities: errors, alarms and warnings, the rest.
enum EventSeverity { EVENT_ERROR = 3, EVENT_WARNING = 4, EVENT_INFO = 6 };

// Told of every event but notes, with its text, on the thread that had it.
using EventListener = void (*)(EventKind kind, EventSeverity severity, const char* text);

struct EventLines {
  FreshMutex mu;          // the three below, and every write to standard error
  bool holding = false;   // lines wait in held instead of being written
  std::deque<std::string> held;  // whole lines, newest last
  unsigned long dropped = 0;     // held lines that made room for newer ones
  FreshAtomic<EventListener> listener;  // none: nobody is told
};
extern EventLines event_lines;

}  // namespace vdoc
