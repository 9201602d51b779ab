/*
 * Finds the first line ending in " bad packets" and scans both counts from it.
 */
#include "support/exit_summary.h"

#include <cstdio>

namespace vdoc::test {

bool exit_summary(const std::string& output, ExitSummary& s) {
  const size_t tail = output.find(" bad packets\n");
  if (tail == std::string::npos) return false;
  const size_t line = output.rfind('\n', tail);
  // Without an earlier line end, npos wraps to -1 and the length becomes tail + 13, the whole
  // marker included.
  const std::string text = output.substr(line == std::string::npos ? 0 : line + 1, tail - line + 12);
  char end = 0;
  return std::sscanf(text.c_str(), "%lu packets.  %lu bad packet%c", &s.packets, &s.bad, &end) == 3 && end == 's';
}

}  // namespace vdoc::test
