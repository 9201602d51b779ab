/*
 * Turns metrics text into a flat list of series and looks things up in it. parse_metrics adds one
 * Series per sample line, in input order, and Metrics::value walks the list from the front, so the
 * first match wins. A name that is absent gives false, NaN or zero, not an error.
 */
#include "support/metrics_text.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vdoc::test {

namespace {

// Labels beyond those asked for are ignored, so an empty map matches on the name alone.
bool matches(const Series& s, const std::string& name, const std::map<std::string, std::string>& labels) {
  if (s.name != name) return false;
  for (const auto& [k, v] : labels) {
    const auto it = s.labels.find(k);
    if (it == s.labels.end() || it->second != v) return false;
  }
  return true;
}

}  // namespace

bool Metrics::has(const std::string& name) const {
  for (const Series& s : series)
    if (s.name == name) return true;
  return false;
}

double Metrics::value(const std::string& name, const std::map<std::string, std::string>& labels) const {
  for (const Series& s : series)
    if (matches(s, name, labels)) return s.value;
  return NAN;
}

size_t Metrics::count(const std::string& name, double value) const {
  size_t n = 0;
  for (const Series& s : series) n += s.name == name && s.value == value;
  return n;
}

Metrics parse_metrics(const std::string& text) {
  Metrics m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Series s;
    size_t pos = line.find_first_of("{ ");
    s.name = line.substr(0, pos);
    if (pos != std::string::npos && line[pos] == '{') {
      ++pos;
      // For a{x="1",y="2"} 5 the first round stores x as 1 and steps over the comma; the second
      // stores y as 2 and stops at the brace.
      while (pos < line.size() && line[pos] != '}') {
        const size_t eq = line.find('=', pos);
        const size_t open = line.find('"', eq);
        const size_t close = line.find('"', open + 1);
        if (eq == std::string::npos || close == std::string::npos) break;
        s.labels[line.substr(pos, eq - pos)] = line.substr(open + 1, close - open - 1);
        pos = close + 1;
        if (pos < line.size() && line[pos] == ',') ++pos;
      }
      // Searching on from the closing brace keeps a space inside a label value from being taken
      // for the gap before the number.
      pos = line.find(' ', pos);
    }
    s.value = pos == std::string::npos ? NAN : std::strtod(line.c_str() + pos + 1, nullptr);
    m.series.push_back(s);
  }
  return m;
}

}  // namespace vdoc::test
