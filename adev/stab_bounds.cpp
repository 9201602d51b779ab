// Chi-squared confidence bounds of a deviation, and a table row with them.
#include <algorithm>
#include <cmath>

#include "adev/stability.h"

namespace vdoc {

namespace {

// The regularised lower incomplete gamma function P(a, x): its series
// below a + 1, Lentz's continued fraction for Q = 1 - P above.
double gamma_p(double a, double x) {
  if (x <= 0) return 0;
  const double log_front = a * std::log(x) - x - std::lgamma(a);
  if (x < a + 1) {
    double term = 1 / a, sum = term;
    for (int n = 1; n < 10000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++n) {
      term *= x / (a + n);
      sum += term;
    }
    return sum * std::exp(log_front);
  }
  constexpr double tiny = 1e-300;
  double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
  for (int i = 1; i < 10000; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < 1e-16) break;
  }
  return 1 - std::exp(log_front) * h;
}

// The two-sided 68.3 % interval: one standard deviation of a normal law.
const double one_sigma = std::erf(1 / std::sqrt(2.0));

}  // namespace

double chi_squared_quantile(double p, double edf) {
  if (edf <= 0 || p <= 0 || p >= 1) return 0;
  // The CDF rises monotonically: bisect on a bracket grown until it holds p.
  double lo = 0, hi = edf + 10 * std::sqrt(2 * edf) + 10;
  while (gamma_p(edf / 2, hi / 2) < p) hi *= 2;
  for (int i = 0; i < 200 && hi - lo > 1e-14 * hi; ++i) {
    const double mid = (lo + hi) / 2;
    (gamma_p(edf / 2, mid / 2) < p ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

StabPoint stab_point(StabKind kind, std::span<const PhaseSeries> segments, long af,
                     std::optional<int> alpha_at_long_tau) {
  StabPoint p;
  if (segments.empty()) return p;
  p.af = af;
  p.tau = af * segments.front().tau0;
  const StabValue v = stab_value(kind, segments, af);
  p.n = v.n;
  p.sigma = v.sigma;
  if (v.n == 0 || !stab_kind_has_bounds(kind)) return p;
  // The noise type of the longest segment; the segments' estimates are
  // independent, so their degrees of freedom add.
  const PhaseSeries* longest = &segments.front();
  for (const PhaseSeries& s : segments)
    if (s.x.size() > longest->x.size()) longest = &s;
  p.alpha = stab_noise_alpha(kind, *longest, af);
  if (!p.alpha) p.alpha = alpha_at_long_tau;
  if (!p.alpha) return p;
  std::vector<std::size_t> sizes;
  for (const PhaseSeries& s : segments) sizes.push_back(s.x.size());
  std::sort(sizes.begin(), sizes.end());
  stab_set_bounds(p, stab_pooled_edf(kind, *p.alpha, af, sizes));
  return p;
}

void stab_set_bounds(StabPoint& p, double edf) {
  if (!(edf > 0)) return;
  const double tail = (1 - one_sigma) / 2;
  p.min = p.sigma * std::sqrt(edf / chi_squared_quantile(1 - tail, edf));
  p.max = p.sigma * std::sqrt(edf / chi_squared_quantile(tail, edf));
}

StabPoint stab_point(StabKind kind, const PhaseSeries& s, long af, std::optional<int> alpha_at_long_tau) {
  return stab_point(kind, std::span(&s, 1), af, alpha_at_long_tau);
}

std::vector<StabPoint> stab_table(StabKind kind, std::span<const PhaseSeries> segments, std::span<const long> afs) {
  std::vector<StabPoint> rows;
  rows.reserve(afs.size());
  std::optional<int> last;
  for (long af : afs) {
    rows.push_back(stab_point(kind, segments, af, last));
    if (rows.back().alpha) last = rows.back().alpha;
  }
  return rows;
}

std::vector<StabPoint> stab_table(StabKind kind, const PhaseSeries& s, std::span<const long> afs) {
  return stab_table(kind, std::span(&s, 1), afs);
}

}  // namespace vdoc
