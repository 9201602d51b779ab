/*
 * Recognises event lines by the shape of the time stamp at their start, then either collects the
 * texts behind it or cuts only the stamp off.
 */
#include "support/event_lines.h"

#include <cctype>
#include <sstream>

namespace vdoc::test {

namespace {

// "2026-12-22T06:50:01Z ": digits where the pattern has 9.
constexpr char stamp_pattern[] = "9999-99-99T99:99:99Z ";
// Minus 1 for the terminating zero, which leaves the 21 characters of the stamp with its closing
// blank.
constexpr size_t STAMP_SIZE = sizeof stamp_pattern - 1;

bool stamped(const std::string& line) {
  if (line.size() < STAMP_SIZE) return false;
  for (size_t i = 0; i < STAMP_SIZE; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    // Only the shape counts: a month of 99 would pass as well.
    if (stamp_pattern[i] == '9' ? !digit : line[i] != stamp_pattern[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> event_texts(const std::string& output) {
  std::vector<std::string> texts;
  std::istringstream in(output);
  const std::string lead = "vdoc: ";
  for (std::string line; std::getline(in, line);)
    if (stamped(line) && line.compare(STAMP_SIZE, lead.size(), lead) == 0)
      texts.push_back(line.substr(STAMP_SIZE + lead.size()));
  return texts;
}

std::string without_stamps(const std::string& output) {
  std::string out;
  std::istringstream in(output);
  // Lines without a stamp stay as they are; a last line without a line end gains one.
  for (std::string line; std::getline(in, line);) out += (stamped(line) ? line.substr(STAMP_SIZE) : line) + "\n";
  return out;
}

}  // namespace vdoc::test
