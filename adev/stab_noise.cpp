// Identifying the dominant power-law noise at one averaging factor: the
// lag-1 autocorrelation of the decimated phase, differenced until it is
// stationary, and for short series the bias ratio B1 of the standard to the
// Allan variance, with the ratio R(n) of the modified to the overlapping Allan
// variance telling white from flicker phase noise.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "adev/stability.h"

namespace vdoc {

namespace {

// Fewer frequency averages over af intervals than this leave the
// autocorrelation too scattered to trust; the bias ratios take over.
constexpr long autocorrelation_min_averages = 30;

bool is_hadamard(StabKind kind) { return kind == StabKind::hdev || kind == StabKind::ohdev; }

// The phase decimated by af, less its least-squares quadratic, differenced
// d times; read in place from the series, so that no copy of it is made.
struct DecimatedView {
  const PhaseSeries* s;
  long af;
  long points;     // decimated readings
  double c;        // centre of the index, about which the fit is solved
  double a[3];     // fitted a0 + a1 t + a2 t^2, t = index - c
  int d = 0;       // differences taken

  double detrended(long i) const {
    const double t = static_cast<double>(i) - c;
    return s->x[i * af] - (a[0] + a[1] * t + a[2] * t * t);
  }
  long size() const { return points - d; }
  double operator[](long i) const {
    static constexpr int binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    double v = 0;
    for (int k = 0; k <= d; ++k) v += ((d - k) % 2 ? -1 : 1) * binomial[d][k] * detrended(i + k);
    return v;
  }
};

DecimatedView decimated_without_trend(const PhaseSeries& s, long af) {
  DecimatedView v{&s, af, static_cast<long>((s.x.size() - 1) / af) + 1, 0, {0, 0, 0}};
  v.c = (v.points - 1) / 2.0;
  // Normal equations on a centred index: the odd sums vanish, so a1 stands
  // alone and a0, a2 come from a 2 x 2 system.
  double s0 = 0, s2 = 0, s4 = 0, r0 = 0, r1 = 0, r2 = 0;
  for (long i = 0; i < v.points; ++i) {
    const double t = static_cast<double>(i) - v.c, z = s.x[i * af];
    s0 += 1, s2 += t * t, s4 += t * t * t * t;
    r0 += z, r1 += t * z, r2 += t * t * z;
  }
  const double det = s0 * s4 - s2 * s2;
  v.a[1] = s2 != 0 ? r1 / s2 : 0;
  if (det != 0) {
    v.a[0] = (r0 * s4 - r2 * s2) / det;
    v.a[2] = (s0 * r2 - s2 * r0) / det;
  } else {
    v.a[0] = r0 / s0;
  }
  return v;
}

double lag1_autocorrelation(const DecimatedView& z) {
  const long n = z.size();
  double mean = 0;
  for (long i = 0; i < n; ++i) mean += z[i];
  mean /= static_cast<double>(n);
  double num = 0, den = 0, previous = 0;
  for (long i = 0; i < n; ++i) {
    const double dev = z[i] - mean;
    den += dev * dev;
    if (i > 0) num += previous * dev;
    previous = dev;
  }
  return den > 0 ? num / den : 0;
}

// Lag-1 autocorrelation method on the phase decimated by af: each
// difference lowers alpha by two; delta = r1 / (1 + r1) below 0.25 means
// the differenced series is stationary, and alpha = 2 - 2 (d + delta).
int autocorrelation_alpha(const PhaseSeries& s, long af, int d_max) {
  DecimatedView z = decimated_without_trend(s, af);
  for (;; ++z.d) {
    const double r1 = lag1_autocorrelation(z);
    const double delta = r1 / (1 + r1);
    if (delta < 0.25 || z.d >= d_max || z.size() < 3)
      return std::clamp(2 - 2 * z.d - static_cast<int>(std::lround(2 * delta)), 2 - 2 * d_max, 2);
  }
}

// Expected B1 for n frequency averages under Allan-variance slope mu
// (sigma^2 ~ tau^mu): mu = 1 random-walk FM, 0 flicker FM, -1 white FM,
// -2 white or flicker PM.
double b1_expected(double n, int mu) {
  switch (mu) {
    case 2: return n * (n + 1) / 6;
    case 1: return n / 2;
    case 0: return n * std::log(n) / (2 * (n - 1) * std::numbers::ln2);
    case -1: return 1;
    default: return n * (1 - std::pow(n, mu)) / (2 * (n - 1) * (1 - std::pow(2.0, mu)));
  }
}

// Expected R(n), the modified over the Allan variance, for white (alpha 2)
// and flicker (alpha 1) phase noise; the flicker value takes the
// measurement bandwidth as half the sampling rate.
double rn_expected(long af, int alpha) {
  if (alpha == 2) return 1.0 / af;
  const double pi2 = std::numbers::pi * std::numbers::pi;
  const double avar = (1.038 + 3 * std::log(2 * std::numbers::pi * 0.5 * af)) / (4 * pi2);
  const double mvar = 3 * std::log(256.0 / 27.0) / (8 * pi2);
  return mvar / avar;
}

// Sample variance of the frequency averages over af intervals, back to back.
double frequency_average_variance(const PhaseSeries& s, long af, long& count) {
  const double tau = af * s.tau0;
  const std::size_t n = s.x.size();
  count = 0;
  double mean = 0;
  for (std::size_t i = 0; i + af < n; i += af, ++count) mean += (s.x[i + af] - s.x[i]) / tau;
  if (count < 2) return 0;
  mean /= static_cast<double>(count);
  double sum = 0;
  for (std::size_t i = 0; i + af < n; i += af) {
    const double dev = (s.x[i + af] - s.x[i]) / tau - mean;
    sum += dev * dev;
  }
  return sum / static_cast<double>(count - 1);
}

// B1 of the frequency averages over af intervals against the Allan
// variance from the same averages, judged for the kind's term count.
std::optional<int> bias_ratio_alpha(StabKind kind, const PhaseSeries& s, long af) {
  long averages = 0;
  const double standard = frequency_average_variance(s, af, averages);
  const double allan = stab_value(StabKind::adev, s, af).sigma;
  const StabKind counted = kind == StabKind::hdev ? StabKind::adev : kind == StabKind::ohdev ? StabKind::oadev : kind;
  const double n = static_cast<double>(stab_value(counted, s, af).n);
  if (averages < 2 || allan <= 0 || n < 2) return std::nullopt;
  // R(n) against the overlapping Allan variance, as Stable32 forms it.
  const StabValue mod = stab_value(StabKind::mdev, s, af);
  const double overlapping = stab_value(StabKind::oadev, s, af).sigma;
  const std::optional<double> rn = mod.n > 0 && overlapping > 0
                                       ? std::optional<double>((mod.sigma * mod.sigma) / (overlapping * overlapping))
                                       : std::nullopt;
  return stab_alpha_from_ratios(standard / (allan * allan), n, rn, af);
}

}  // namespace

int stab_alpha_from_ratios(double b1, double n, std::optional<double> rn, long af) {
  // The expected values fall with mu; the boundary between two neighbours
  // is their geometric mean.
  for (int hi = 1; hi > -2; --hi)
    if (b1 > std::sqrt(b1_expected(n, hi) * b1_expected(n, hi - 1))) return -hi - 1;
  if (!rn) return 2;
  return *rn > std::sqrt(rn_expected(af, 2) * rn_expected(af, 1)) ? 1 : 2;
}

std::optional<int> stab_noise_alpha(StabKind kind, const PhaseSeries& s, long af) {
  if (!stab_kind_has_bounds(kind) || af < 1) return std::nullopt;
  if (af > stab_max_af(kind, s.x.size()) / 2) return std::nullopt;  // too few averages: see stab_table
  const long averages = static_cast<long>((s.x.size() - 1) / af);
  if (averages >= autocorrelation_min_averages) return autocorrelation_alpha(s, af, is_hadamard(kind) ? 3 : 2);
  return bias_ratio_alpha(kind, s, af);
}

}  // namespace vdoc
