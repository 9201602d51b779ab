#include "support/log_lines.h"

#include <cstdio>
#include <fstream>
#include <regex>

namespace vdoc::test {

LogLines read_log(const std::string& path) {
  static const std::regex row(R"(\d\d:\d\d:\d\d  [ \d]{5}\d\t\S+\t-?\d+\.\d{6}\t-?\d+\.\d{6}\t-?\d+\.\d{6}\t-?\d+ )");
  static const std::regex header(R"(#  \d\d:\d\d:\d\d (UTC|GPS)   \d\d [A-Z][a-z][a-z] \d{4} - interval \d+ seconds)");
  static const std::regex adev_head(R"(#  (PPS|OSC) (ADEV|OADEV) over \d+ points - sample period=\d+ secs)");
  static const std::regex adev_row(R"(# +\d+ tau  \d\.\d{4}e[-+]\d+ \(n=\d+\))");
  LogLines log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, row)) log.rows.push_back(line);
    else if (std::regex_match(line, header)) log.headers.push_back(line);
    else if (line.rfind("#!", 0) == 0) log.events.push_back(line);
    else if (std::regex_match(line, adev_head)) log.adev_heads.push_back(line);
    else if (std::regex_match(line, adev_row)) log.adev_rows.push_back(line);
    else if (line != "#" && line != "# tow\t\t\tpps(sec) \tosc(ppb)\tdac(v)  \ttemp(C)\t\tsats") log.unknown.push_back(line);
  }
  return log;
}

double adev_row_value(const std::string& row, long& tau) {
  double value = 0;
  if (std::sscanf(row.c_str(), "# %ld tau %le", &tau, &value) != 2) tau = 0;
  return value;
}

}  // namespace vdoc::test
