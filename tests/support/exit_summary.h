// The summary vdoc prints when it ends: "N packets.  M bad packets".
#pragma once
#include <string>

namespace vdoc::test {

struct ExitSummary {
  unsigned long packets = 0, bad = 0;
};

// False when the output holds no summary line.
bool exit_summary(const std::string& output, ExitSummary& s);

}  // namespace vdoc::test
