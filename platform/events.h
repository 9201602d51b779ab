// What happens while the program runs (the device lost and back, receiver
// state and alarm changes, no data from the receiver, the log failing): one
// line each on standard error with a UTC time stamp, so that journald keeps
// them for a service and a user sees them in the terminal. Under journald
// (JOURNAL_STREAM names standard error) a line carries its syslog priority
// instead of the time stamp. Any thread may write one.
#pragma once

#include "state/event_lines.h"  // EventKind, EventSeverity, EventListener

namespace vdoc {

// A note (EVENT_NOTE, EVENT_INFO).
void event_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void event_report(EventKind kind, EventSeverity severity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Told of every event but notes, with its text, on the thread that had it.
void set_event_listener(EventListener listener);

const char* event_kind_name(EventKind kind);          // "state", "alarm", "data", "device", "log", "note"
const char* event_severity_name(EventSeverity severity);  // "error", "warning", "info"

// A fatal error before or after the run ("*** ERROR: ..."): on standard
// error at once, with the error priority under journald.
void error_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While the text screen owns the terminal that standard error also shows,
// a line would scribble over the screen: lines wait (the newest ones kept)
// and are written when the screen gives the terminal back.
// Releasing them writes the held ones, and how many made room for newer.
void events_hold(bool hold);

}  // namespace vdoc
