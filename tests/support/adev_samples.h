// ADEV test helpers: samples put into adev_q the way the reports put them,
// the published test sets, and reading text back from the screen.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

// Sets the layout for the screen size ('s', 'm', 'l') and prepares the
// program as start-up does.
void prepare_adev_screen(char screen_size);

// One sample through rcvr_status and adev_add_sample.
void add_adev_sample(double pps_ns, double osc_ppb);

// The same series for both kinds: PPS as given, OSC divided by 100 (the OSC
// computation scales it back), so both tables describe one phase series.
void add_phase_series(const std::vector<double>& phase);

// Phase points from frequency points: x(0) = 0, x(k+1) = x(k) + y(k) - mean
// (mean 0 when subtract_mean is false).
std::vector<double> phase_from_frequency(const std::vector<double>& y, bool subtract_mean);

// One number per line from a file of tests/data/adev-ref.
std::vector<double> read_reference_set(const std::string& file_name);

// The 1000 frequency points of the NBS14 1000-point test suite.
std::vector<double> nbs_1000_frequency();

// len characters of a text row of page 0.
std::string row_text(int row, int col, int len);

// A file in the test's temporary folder with this text; returns its path.
std::string write_temp_file(const std::string& name, const std::string& text);

}  // namespace vdoc::test
