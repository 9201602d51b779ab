#include "adev/osc_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vdoc {

namespace {

constexpr double DAY = 86400.0;
constexpr double MAX_CORRELATION = 0.95;  // beyond, the bins tell hardly more than one

constexpr int MAX_TERMS = 5;
constexpr double HOUR = 3600.0;

// Inverts a symmetric matrix of n <= MAX_TERMS rows in place (Gauss-Jordan).
// False when it is singular.
bool invert(int n, double a[MAX_TERMS][MAX_TERMS], double inv[MAX_TERMS][MAX_TERMS]) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) inv[i][j] = i == j ? 1.0 : 0.0;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-300) return false;
    std::swap(a[c], a[pivot]);
    std::swap(inv[c], inv[pivot]);
    const double d = a[c][c];
    for (int j = 0; j < n; ++j) {
      a[c][j] /= d;
      inv[c][j] /= d;
    }
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int j = 0; j < n; ++j) {
        a[r][j] -= f * a[c][j];
        inv[r][j] -= f * inv[c][j];
      }
    }
  }
  return true;
}

// Degrees per hour per hour the temperature's rate changes at each bin, from
// the rates of its neighbours; 0 at the ends and beside a gap.
std::vector<double> temperature_curvatures(std::span<const OscBin> bins) {
  std::vector<double> curvature(bins.size(), 0.0);
  for (size_t i = 1; i + 1 < bins.size(); ++i) {
    const double span = bins[i + 1].t - bins[i - 1].t;
    if (span <= 2.5 * OSC_BIN_SECONDS) curvature[i] = (bins[i + 1].temp_rate - bins[i - 1].temp_rate) / (span / HOUR);
  }
  return curvature;
}

}  // namespace

OscFit fit_oscillator(std::span<const OscBin> bins, double gain) {
  OscFit fit;
  const size_t n = bins.size();
  if (n < OSC_FIT_MIN_BINS) return fit;
  double mt = 0, mtemp = 0;
  for (const OscBin& b : bins) {
    mt += b.t;
    mtemp += b.temp;
  }
  mt /= static_cast<double>(n);
  mtemp /= static_cast<double>(n);
  double temp_var = 0;
  for (const OscBin& b : bins) temp_var += (b.temp - mtemp) * (b.temp - mtemp);
  const bool with_temp = std::sqrt(temp_var / static_cast<double>(n)) >= OSC_FIT_MIN_TEMP_SPREAD;
  // With the temperature come its rate of change and the change of that
  // rate: the loop, and the crystal inside its oven, follow the sensor with
  // a lag, and a lag's second-order part is what is left of a first-order fit.
  const int k = with_temp ? 5 : 2;
  const std::vector<double> curvature = temperature_curvatures(bins);

  // Columns: 1, days from the middle, degrees from the mean, degrees per
  // hour, degrees per hour per hour.
  auto row = [&](size_t i, double x[MAX_TERMS]) {
    x[0] = 1.0;
    x[1] = (bins[i].t - mt) / DAY;
    x[2] = bins[i].temp - mtemp;
    x[3] = bins[i].temp_rate;
    x[4] = curvature[i];
  };
  double xtx[MAX_TERMS][MAX_TERMS] = {}, xty[MAX_TERMS] = {};
  for (size_t b = 0; b < n; ++b) {
    double x[MAX_TERMS];
    row(b, x);
    const double y = free_frequency(bins[b], gain);
    for (int i = 0; i < k; ++i) {
      xty[i] += x[i] * y;
      for (int j = 0; j < k; ++j) xtx[i][j] += x[i] * x[j];
    }
  }
  double inv[MAX_TERMS][MAX_TERMS];
  if (!invert(k, xtx, inv)) return fit;
  double beta[MAX_TERMS] = {};
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) beta[i] += inv[i][j] * xty[j];

  std::vector<double> residual(n);
  double ssr = 0;
  for (size_t i = 0; i < n; ++i) {
    double x[MAX_TERMS];
    row(i, x);
    double f = 0;
    for (int j = 0; j < k; ++j) f += beta[j] * x[j];
    residual[i] = free_frequency(bins[i], gain) - f;
    ssr += residual[i] * residual[i];
  }
  double lag1 = 0;
  for (size_t i = 1; i < n; ++i) lag1 += residual[i] * residual[i - 1];
  const double rho = ssr > 0 ? std::clamp(lag1 / ssr, 0.0, MAX_CORRELATION) : 0.0;
  const double variance = ssr / static_cast<double>(n - static_cast<size_t>(k)) * (1 + rho) / (1 - rho);

  const double span = bins.back().t - bins.front().t + OSC_BIN_SECONDS;
  fit.aging = {true, beta[1], std::sqrt(variance * inv[1][1]), span};
  if (with_temp) fit.tempco = {true, beta[2], std::sqrt(variance * inv[2][2]), span};
  return fit;
}

}  // namespace vdoc
