/*
 * Turns a snapshot's serial number, firmware details, readings and colour indexes into text or
 * numbers fit to send, each function working from its argument alone.
 */
#include "net/status_texts.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace vdoc {

std::string serial_text(const StatusSnapshot& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%lu", s.serial_prefix, static_cast<unsigned long>(s.serial_number));
  return text;
}

std::string firmware_version_text(const SnapshotFirmware& f) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u", f.major, f.minor);
  return text;
}

std::string date_text(const SnapshotFirmware& f) {
  char text[16];
  // The remainders cap the fields at 4, 2 and 2 digits, so the date takes 11 bytes with its
  // terminator.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", f.year % 10000u, f.month % 100u, f.day % 100u);
  return text;
}

// std::to_chars picks the fewest digits that read back as the same float, and strtod turns them
// into the nearest double: 0.1f gives "0.1", then 0.1. to_chars writes no terminator, hence the
// byte kept free for it.
double shortest(float v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text - 1, v);
  *r.ptr = 0;
  return std::strtod(text, nullptr);
}

const char* colour_name(uint8_t colour) {
  // The 16 colours of the PC palette by index.
  static const char* const names[16] = {"black", "blue",      "green",      "cyan",      "red",        "magenta",
                                         "brown", "lightgrey", "darkgrey",   "lightblue", "lightgreen", "lightcyan",
                                         "lightred", "pink",   "yellow",     "white"};
  // The mask keeps the index inside the table: 18 gives entry 2, "green".
  return names[colour & 15];
}

}  // namespace vdoc
