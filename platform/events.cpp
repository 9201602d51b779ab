/*
 * Formats each event into one line and writes it to standard error, or queues it in event_lines
 * while holding is on. event_line and event_report both pass through report, which emits the line
 * first and then tells the listener. One mutex covers the holding flag, the queue, the dropped
 * count and the writes; error_line takes it too but bypasses the queue.
 */
#include "platform/events.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace vdoc {

namespace {

constexpr size_t HELD_LINES = 200;  // newest lines kept while the terminal is in use

const char* const kind_names[EVENT_KINDS] = {"state", "alarm", "data", "device", "log", "note"};

void write_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// JOURNAL_STREAM holds "device:inode" of the stream journald gave the
// service; standard error is that stream unless it was redirected since.
bool stderr_is_journal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  unsigned long long dev = 0, ino = 0;
  if (!stream || std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
  struct stat st {};
  return fstat(STDERR_FILENO, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// The enumerator's number goes out unchanged, so it must stay a syslog priority: journald reads a
// leading "<N>" as the line's level.
std::string priority_prefix(EventSeverity severity) { return "<" + std::to_string(static_cast<int>(severity)) + ">"; }

void emit(EventSeverity severity, const char* text) {
  std::string line;
  if (stderr_is_journal()) {
    line = priority_prefix(severity) + "vdoc: " + text + "\n";
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    line = std::string(stamp) + " vdoc: " + text + "\n";
  }
  EventLines& e = event_lines;
  std::lock_guard<std::mutex> lock(e.mu);
  if (!e.holding) {
    write_line(line);
    return;
  }
  // The oldest line makes room: after 201 held events the queue has events 2 to 201 and dropped is
  // 1.
  if (e.held.size() == HELD_LINES) {
    e.held.pop_front();
    ++e.dropped;
  }
  e.held.push_back(line);
}

void report(EventKind kind, EventSeverity severity, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  emit(severity, text);
  // Called after emit has released the mutex, so a listener may report events itself without
  // deadlock.
  const EventListener tell = event_lines.listener.load();
  if (tell && kind != EVENT_NOTE) tell(kind, severity, text);
}

}  // namespace

void event_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(EVENT_NOTE, EVENT_INFO, format, args);
  va_end(args);
}

void event_report(EventKind kind, EventSeverity severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(kind, severity, format, args);
  va_end(args);
}

void set_event_listener(EventListener l) { event_lines.listener.store(l); }

const char* event_kind_name(EventKind kind) { return kind >= 0 && kind < EVENT_KINDS ? kind_names[kind] : "note"; }

const char* event_severity_name(EventSeverity severity) {
  return severity == EVENT_ERROR ? "error" : severity == EVENT_WARNING ? "warning" : "info";
}

void error_line(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const std::string line = (stderr_is_journal() ? priority_prefix(EVENT_ERROR) : std::string()) + text + "\n";
  std::fflush(stdout);  // what came before it, first
  std::lock_guard<std::mutex> lock(event_lines.mu);
  write_line(line);
}

void events_hold(bool hold) {
  EventLines& e = event_lines;
  std::lock_guard<std::mutex> lock(e.mu);
  if (hold) {
    // With standard error redirected to a file nothing can disturb the screen, so lines keep going
    // out at once.
    e.holding = isatty(STDERR_FILENO) == 1;
    return;
  }
  e.holding = false;
  // The count comes first because the dropped lines were older than the held ones; the lock keeps
  // new events behind them.
  if (e.dropped != 0) write_line("vdoc: " + std::to_string(e.dropped) + " earlier events not kept\n");
  for (const std::string& line : e.held) write_line(line);
  e.held.clear();
  e.dropped = 0;
}

}  // namespace vdoc
