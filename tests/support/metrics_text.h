// Reading back the Prometheus text format the status server sends.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace vdoc::test {

struct Series {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};

struct Metrics {
  std::vector<Series> series;

  bool has(const std::string& name) const;
  // The value of the one series with the name and (at least) these labels;
  // NaN when there is none.
  double value(const std::string& name, const std::map<std::string, std::string>& labels = {}) const;
  // Series of the name with this value.
  size_t count(const std::string& name, double value) const;
};

// Sample lines only ("# HELP" and "# TYPE" are skipped); label values
// without escapes, as the server's labels have none.
Metrics parse_metrics(const std::string& text);

}  // namespace vdoc::test
