// Reading a log file back in end-to-end tests: each line sorted by kind.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

struct LogLines {
  std::vector<std::string> rows;        // data rows
  std::vector<std::string> headers;     // header line 2 ("#  12:00:00 GPS ...")
  std::vector<std::string> events;      // "#!" lines
  std::vector<std::string> adev_heads;  // "#  PPS ADEV over ..."
  std::vector<std::string> adev_rows;   // "# <tau> tau  <dev> (n=...)"
  std::vector<std::string> stability_heads;  // "#  PPS stability over ..."
  std::vector<std::string> stability_rows;   // "# <kind> <tau> tau  <dev> (n=...)[ <alpha> [<min> <max>]]"
  std::vector<std::string> unknown;     // lines of no kind the log has
};

LogLines read_log(const std::string& path);

// The deviation of an ADEV row, and its tau.
double adev_row_value(const std::string& row, long& tau);

}  // namespace vdoc::test
