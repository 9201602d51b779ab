// Equivalent degrees of freedom of the variance estimates, for chi-squared
// confidence bounds. The Allan, modified and Hadamard kinds follow
// Greenhall's algorithm for variances built of d-th differences (Greenhall
// and Riley, "Uncertainty of stability variances based on finite
// differences", 2003); the total variance follows Howe's fitted
// edf = b N / m - c for frequency noise, and the overlapping Allan
// variance's approximate degrees of freedom for phase noise.
#include <cmath>
#include <limits>

#include "adev/stability.h"

namespace vdoc {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr long j_max = 100;  // terms of the basic sum before the fitted tables take over

// The generalised autocovariance of phase noise alpha at lag t.
double sw(double t, int alpha) {
  const double a = std::fabs(t);
  switch (alpha) {
    case 2: return -a;
    case 1: return t == 0 ? 0 : t * t * std::log(a);
    case 0: return a * a * a;
    case -1: return t == 0 ? 0 : std::pow(t, 4) * std::log(a);
    case -2: return std::pow(a, 5);
    case -3: return t == 0 ? 0 : std::pow(t, 6) * std::log(a);
    default: return std::pow(a, 7);
  }
}

// After the averaging filter of F readings (F infinite: its limit).
double sx(double t, double F, int alpha) {
  if (F == infinity) return sw(t, alpha + 2);
  return F * F * (2 * sw(t, alpha) - sw(t - 1 / F, alpha) - sw(t + 1 / F, alpha));
}

// After d differences: binomial weights of the 2d-th difference.
double sz(double t, double F, int alpha, int d) {
  static constexpr double weight[4][4] = {{1, 0, 0, 0}, {2, -1, 0, 0}, {6, -4, 1, 0}, {20, -15, 6, -1}};
  double sum = weight[d][0] * sx(t, F, alpha);
  for (int k = 1; k <= d; ++k) sum += weight[d][k] * (sx(t - k, F, alpha) + sx(t + k, F, alpha));
  return sum;
}

double basic_sum(double J, double M, double S, double F, int alpha, int d) {
  const double z0 = sz(0, F, alpha, d);
  double sum = z0 * z0;
  const double zj = sz(J / S, F, alpha, d);
  sum += (1 - J / M) * zj * zj;
  for (long j = 1; j < static_cast<long>(J); ++j) {
    const double z = sz(j / S, F, alpha, d);
    sum += 2 * (1 - j / M) * z * z;
  }
  return sum;
}

struct Fit {
  double a0, a1;
};
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// Coefficients of 1/edf = (1/r)(a0 - a1/r) for large r, by alpha (2 .. -4)
// and d (1 .. 3): modified variances (F = 1) ...
constexpr Fit modified_fit[7][3] = {
    {{2.0 / 3, 1.0 / 3}, {7.0 / 9, 1.0 / 2}, {22.0 / 25, 2.0 / 3}},
    {{0.840, 0.345}, {0.997, 0.616}, {1.141, 0.843}},
    {{1.079, 0.368}, {1.033, 0.607}, {1.184, 0.848}},
    {{none, none}, {1.048, 0.534}, {1.180, 0.816}},
    {{none, none}, {1.302, 0.535}, {1.175, 0.777}},
    {{none, none}, {none, none}, {1.194, 0.703}},
    {{none, none}, {none, none}, {1.489, 0.702}},
};
// ... and unmodified variances (F = m).
constexpr Fit unmodified_fit[7][3] = {
    {{3.0 / 2, 1.0 / 2}, {35.0 / 18, 1.0}, {231.0 / 100, 3.0 / 2}},
    {{78.6, 25.2}, {790.0, 410.0}, {9950.0, 6520.0}},
    {{2.0 / 3, 1.0 / 6}, {2.0 / 3, 1.0 / 3}, {7.0 / 9, 1.0 / 2}},
    {{none, none}, {0.852, 0.375}, {0.997, 0.617}},
    {{none, none}, {1.079, 0.368}, {1.033, 0.607}},
    {{none, none}, {none, none}, {1.053, 0.553}},
    {{none, none}, {none, none}, {1.302, 0.535}},
};
// b0 + b1 ln m for flicker phase noise in unmodified variances, by d.
constexpr Fit flicker_pm_fit[3] = {{6.0, 4.0}, {15.23, 12.0}, {47.8, 40.0}};

double binomial(int n, int k) {
  double c = 1;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

// Greenhall's EDF of a variance of d-th differences of phase, m readings
// per tau, N readings; overlapping estimates stride 1 reading, the others m;
// modified ones average the phase over m readings first.
double greenhall_edf(int alpha, int d, long m, long N, bool overlapping, bool modified) {
  if (alpha + 2 * d <= 1) return 0;  // the variance does not converge for this noise
  const double F = modified ? 1 : static_cast<double>(m);
  const double S = overlapping ? static_cast<double>(m) : 1;
  const double L = m / F + m * d;  // readings the filter spans
  if (N < L) return 0;
  const double M = 1 + std::floor(S * (N - L) / m);
  const double J = std::min(M, (d + 1) * S);
  const double r = M / S;
  const int row = 2 - alpha;
  const int col = d - 1;
  if (modified) {
    if (J <= j_max) return 1 / (basic_sum(J, M, S, 1, alpha, d) / (std::pow(sz(0, 1, alpha, d), 2) * M));
    if (r > d + 1) return 1 / ((1 / r) * (modified_fit[row][col].a0 - modified_fit[row][col].a1 / r));
    const double m_prime = j_max / r;
    return 1 / (basic_sum(j_max, j_max, m_prime, 1, alpha, d) / (std::pow(sz(0, 1, alpha, d), 2) * j_max));
  }
  if (alpha <= 0) {
    if (J <= j_max) {
      const double m_prime = m * (d + 1) <= j_max ? static_cast<double>(m) : infinity;
      return 1 / (basic_sum(J, M, S, m_prime, alpha, d) / (std::pow(sz(0, m_prime, alpha, d), 2) * M));
    }
    if (r > d + 1) return 1 / ((1 / r) * (unmodified_fit[row][col].a0 - unmodified_fit[row][col].a1 / r));
    const double m_prime = j_max / r;
    return 1 / (basic_sum(j_max, j_max, m_prime, infinity, alpha, d) /
                (std::pow(sz(0, infinity, alpha, d), 2) * j_max));
  }
  if (alpha == 1) {
    if (J <= j_max)
      return 1 / (basic_sum(J, M, S, static_cast<double>(m), 1, d) /
                  (std::pow(sz(0, static_cast<double>(m), 1, d), 2) * M));
    const double b = flicker_pm_fit[col].a0 + flicker_pm_fit[col].a1 * std::log(static_cast<double>(m));
    if (r > d + 1) return 1 / ((1 / (b * b * r)) * (unmodified_fit[row][col].a0 - unmodified_fit[row][col].a1 / r));
    const double m_prime = j_max / r;
    return 1 / (basic_sum(j_max, j_max, m_prime, m_prime, 1, d) / (b * b * j_max));
  }
  // White phase noise in an unmodified variance.
  const double K = std::ceil(r);
  if (K <= d) {
    // Too few terms for the fitted form: the exact sum over every lag.
    return 1 / (basic_sum(J, M, S, static_cast<double>(m), alpha, d) /
                (std::pow(sz(0, static_cast<double>(m), alpha, d), 2) * M));
  }
  const double a0 = binomial(4 * d, 2 * d) / std::pow(binomial(2 * d, d), 2);
  const double a1 = d / 2.0;
  return 1 / ((1 / M) * (a0 - a1 / r));
}

// Howe's total-variance fit edf = b T / tau - c, for white, flicker and
// random-walk frequency noise.
constexpr Fit total_fit[3] = {{1.50, 0.0}, {1.17, 0.22}, {0.93, 0.36}};

// The overlapping Allan variance's approximate degrees of freedom for
// white (alpha 2) and flicker (alpha 1) phase noise (Howe, Allan and Barnes).
double allan_phase_noise_edf(int alpha, long m, long N) {
  const double n = static_cast<double>(N);
  if (N <= 2 * m) return 0;
  if (alpha >= 2) return (n + 1) * (n - 2 * m) / (2 * (n - m));
  return std::exp(std::sqrt(std::log((n - 1) / (2 * m)) * std::log((2 * m + 1) * (n - 1) / 4)));
}

}  // namespace

double stab_edf(StabKind kind, int alpha, long af, std::size_t readings) {
  const long N = static_cast<long>(readings);
  switch (kind) {
    case StabKind::adev: return greenhall_edf(alpha, 2, af, N, false, false);
    case StabKind::oadev: return greenhall_edf(alpha, 2, af, N, true, false);
    case StabKind::mdev:
    case StabKind::tdev: return greenhall_edf(alpha, 2, af, N, true, true);
    case StabKind::hdev: return greenhall_edf(alpha, 3, af, N, false, false);
    case StabKind::ohdev: return greenhall_edf(alpha, 3, af, N, true, false);
    case StabKind::totdev:
      if (alpha <= 0 && alpha >= -2) {
        const Fit f = total_fit[-alpha];
        return f.a0 * static_cast<double>(N) / af - f.a1;
      }
      return allan_phase_noise_edf(alpha, af, N);
    case StabKind::mtie:
    case StabKind::tierms: return 0;
  }
  return 0;
}

double stab_pooled_edf(StabKind kind, int alpha, long af, std::span<const std::size_t> sorted_sizes) {
  double edf = 0;
  for (std::size_t i = 0; i < sorted_sizes.size();) {
    std::size_t j = i;
    while (j < sorted_sizes.size() && sorted_sizes[j] == sorted_sizes[i]) ++j;
    edf += static_cast<double>(j - i) * stab_edf(kind, alpha, af, sorted_sizes[i]);
    i = j;
  }
  return edf;
}

}  // namespace vdoc
