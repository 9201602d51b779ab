/*
 * Turns number series into ADEV samples and reads results back from the screen. A frequency
 * series, generated or read from a file, is summed into phase, and each phase point passes through
 * rcvr_status into adev_add_sample.
 */
#include "support/adev_samples.h"

#include <cstdint>
#include <fstream>

#include "adev/adev_q.h"
#include "display/video.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/tsip_bytes.h"

#include <gtest/gtest.h>

namespace vdoc::test {

// The size is set first, so that prepare_program already finds it.
void prepare_adev_screen(char screen_size) {
  options.screen_size = screen_size;
  prepare_program();
}

void add_adev_sample(double pps_ns, double osc_ppb) {
  rcvr_status.pps_offset = static_cast<float>(pps_ns);
  rcvr_status.osc_offset = static_cast<float>(osc_ppb);
  adev_add_sample();
}

void add_phase_series(const std::vector<double>& phase) {
  for (double x : phase) add_adev_sample(x, x / 100.0);
}

std::vector<double> phase_from_frequency(const std::vector<double>& y, bool subtract_mean) {
  double mean = 0;
  if (subtract_mean && !y.empty()) {
    for (double v : y) mean += v;
    mean /= static_cast<double>(y.size());
  }
  // The result has one point more than y. With the mean taken out, y = {1, 2, 3} has mean 2 and
  // gives x = {0, -1, -1, 0}.
  std::vector<double> x{0.0};
  for (double v : y) x.push_back(x.back() + (v - mean));
  return x;
}

std::vector<double> read_reference_set(const std::string& file_name) {
  std::ifstream in(data_path("adev-ref/" + file_name));
  std::vector<double> values;
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

std::vector<double> nbs_1000_frequency() {
  std::vector<double> y;
  // 64 bits are needed: 16807 * n can reach about 3.6e13 before the modulo. The seed itself gives
  // the first point, about 0.5749.
  uint64_t n = 1234567890;
  for (int i = 0; i < 1000; ++i) {
    y.push_back(static_cast<double>(n) / 2147483647.0);
    n = 16807 * n % 2147483647;
  }
  return y;
}

std::string row_text(int row, int col, int len) {
  std::string s;
  for (int c = col; c < col + len; ++c) s += static_cast<char>(cell_at(0, row, c).glyph);
  return s;
}

std::string write_temp_file(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace vdoc::test
