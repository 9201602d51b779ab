/*
 * Formats time-stamped event lines and either writes them to standard error or queues them while a
 * hold is on. One mutex covers the queue and the output, so lines from several threads stay whole.
 */
#include "platform/events.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

namespace vdoc {

namespace {

constexpr size_t HELD_LINES = 200;  // newest lines kept while the terminal is in use

std::mutex mu;
bool holding = false;
std::deque<std::string> held;
unsigned long dropped = 0;  // held lines that made room for newer ones

void write_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void event_line(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 bytes.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string line = std::string(stamp) + " vdoc: " + text + "\n";

  std::lock_guard<std::mutex> lock(mu);
  if (!holding) {
    write_line(line);
    return;
  }
  if (held.size() == HELD_LINES) {
    held.pop_front();
    ++dropped;
  }
  held.push_back(line);
}

void events_hold(bool hold) {
  std::lock_guard<std::mutex> lock(mu);
  if (hold) {
    // Standard error sent to a file or a pipe cannot disturb the screen, so its lines are not
    // held.
    holding = isatty(STDERR_FILENO) == 1;
    return;
  }
  holding = false;
  if (dropped != 0) write_line("vdoc: " + std::to_string(dropped) + " earlier events not kept\n");
  // Still under the mutex, so a new event cannot get ahead of the older held ones.
  for (const std::string& line : held) write_line(line);
  held.clear();
  dropped = 0;
}

void reset_events() { events_hold(false); }

}  // namespace vdoc
