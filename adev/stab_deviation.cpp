// The deviations themselves, each in one pass over the phase readings.
#include <algorithm>
#include <cmath>
#include <vector>

#include "adev/stability.h"

namespace vdoc {

namespace {

// The kinds' names in the order of StabKind: characters, not pointers, so
// that the table is read-only data.
constexpr char kind_names[stab_kind_count][7] = {"adev", "oadev", "mdev", "tdev", "hdev",
                                                 "ohdev", "totdev", "mtie", "tierms"};

// A kind's sum of squared terms over one segment, and the term count; MTIE
// keeps its largest peak-to-peak phase in sum instead.
struct Sums {
  double sum = 0;
  long n = 0;
};

double second_difference(std::span<const double> x, long i, long m) { return x[i + 2 * m] - 2 * x[i + m] + x[i]; }

double third_difference(std::span<const double> x, long i, long m) {
  return x[i + 3 * m] - 3 * x[i + 2 * m] + 3 * x[i + m] - x[i];
}

// Squared second (Allan) or third (Hadamard) differences starting every
// `stride` readings.
Sums squared_differences(std::span<const double> x, long m, long stride, int order) {
  const long N = static_cast<long>(x.size());
  Sums v;
  for (long i = 0; i + order * m < N; i += stride, ++v.n) {
    const double d = order == 2 ? second_difference(x, i, m) : third_difference(x, i, m);
    v.sum += d * d;
  }
  return v;
}

// Each term of the modified variance sums m consecutive second differences.
// The window's sum moves by one difference in and one out, in extended
// precision so that a million steps lose no digit that matters.
Sums modified_allan(std::span<const double> x, long m) {
  const long terms = static_cast<long>(x.size()) - 3 * m + 1;
  if (terms < 1) return {};
  long double window = 0;
  for (long i = 0; i < m; ++i) window += second_difference(x, i, m);
  long double sum = 0;
  for (long j = 0;; ++j) {
    sum += window * window;
    if (j + 1 >= terms) break;
    window += second_difference(x, j + m, m) - second_difference(x, j, m);
  }
  return {static_cast<double>(sum), terms};
}

// Reading k of the series extended by reflection about both ends, as the
// total deviation uses it: x(-j) = 2 x(0) - x(j), x(N-1+j) = 2 x(N-1) - x(N-1-j).
double reflected(std::span<const double> x, long k) {
  const long last = static_cast<long>(x.size()) - 1;
  if (k < 0) return 2 * x[0] - x[-k];
  if (k > last) return 2 * x[last] - x[2 * last - k];
  return x[k];
}

Sums total(std::span<const double> x, long m) {
  const long N = static_cast<long>(x.size());
  if (N < 3 || m > N - 2) return {};
  Sums v{0, N - 2};
  // Only the terms within m of an end reach past it: the rest, the bulk of
  // a long record, read the readings directly.
  const long inner_first = std::max(m, 1L), inner_last = std::min(N - 1 - m, N - 2);
  auto add = [&](long i) {
    const double d = reflected(x, i - m) - 2 * x[i] + reflected(x, i + m);
    v.sum += d * d;
  };
  for (long i = 1; i < std::min(inner_first, N - 1); ++i) add(i);
  for (long i = inner_first; i <= inner_last; ++i) {
    const double d = x[i - m] - 2 * x[i] + x[i + m];
    v.sum += d * d;
  }
  for (long i = std::max(inner_last + 1, inner_first); i <= N - 2; ++i) add(i);
  return v;
}

// Largest peak-to-peak phase over every window of m + 1 readings, the
// window's extremes kept in two monotone queues of indices. The queues are
// rings of a power-of-two size, so that wrapping is a mask.
Sums max_time_interval_error(std::span<const double> x, long m) {
  const long N = static_cast<long>(x.size());
  if (m >= N) return {};
  const long window = m + 1;
  long size = 1;
  while (size < window) size *= 2;
  const long mask = size - 1;
  std::vector<long> high(size), low(size);  // indices whose values fall / rise
  long hf = 0, hn = 0, lf = 0, ln = 0;      // first slot and length of each ring
  double worst = 0;
  for (long i = 0; i < N; ++i) {
    // First the index that left the window, so that each ring holds at
    // most the window's m + 1 indices.
    if (hn > 0 && high[hf] <= i - window) hf = (hf + 1) & mask, --hn;
    if (ln > 0 && low[lf] <= i - window) lf = (lf + 1) & mask, --ln;
    const double v = x[i];
    while (hn > 0 && x[high[(hf + hn - 1) & mask]] <= v) --hn;
    high[(hf + hn++) & mask] = i;
    while (ln > 0 && x[low[(lf + ln - 1) & mask]] >= v) --ln;
    low[(lf + ln++) & mask] = i;
    if (i >= m) worst = std::max(worst, x[high[hf]] - x[low[lf]]);
  }
  return {worst, N - m};
}

Sums time_interval_error(std::span<const double> x, long m) {
  const long N = static_cast<long>(x.size());
  Sums v;
  for (long i = 0; i + m < N; ++i, ++v.n) {
    const double d = x[i + m] - x[i];
    v.sum += d * d;
  }
  return v;
}

Sums kind_sums(StabKind kind, std::span<const double> x, long af) {
  switch (kind) {
    case StabKind::adev: return squared_differences(x, af, af, 2);
    case StabKind::oadev: return squared_differences(x, af, 1, 2);
    case StabKind::mdev:
    case StabKind::tdev: return modified_allan(x, af);
    case StabKind::hdev: return squared_differences(x, af, af, 3);
    case StabKind::ohdev: return squared_differences(x, af, 1, 3);
    case StabKind::totdev: return total(x, af);
    case StabKind::mtie: return max_time_interval_error(x, af);
    case StabKind::tierms: return time_interval_error(x, af);
  }
  return {};
}

}  // namespace

double stab_deviation_from_sums(StabKind kind, double sum, long terms, long m, double tau0) {
  const double tau = m * tau0;
  const double n = static_cast<double>(terms);
  switch (kind) {
    case StabKind::adev:
    case StabKind::oadev:
    case StabKind::totdev: return std::sqrt(sum / (2 * n * tau * tau));
    case StabKind::mdev: return std::sqrt(sum / (2.0 * m * m * tau * tau * n));
    case StabKind::tdev: return std::sqrt(sum / (6.0 * m * m * n));  // tau / sqrt(3) * MDEV
    case StabKind::hdev:
    case StabKind::ohdev: return std::sqrt(sum / (6 * n * tau * tau));
    case StabKind::mtie: return sum;
    case StabKind::tierms: return std::sqrt(sum / n);
  }
  return 0;
}

std::string_view stab_kind_name(StabKind kind) { return kind_names[static_cast<int>(kind)]; }

std::optional<StabKind> stab_kind_from_name(std::string_view name) {
  for (int k = 0; k < stab_kind_count; ++k)
    if (kind_names[k] == name) return static_cast<StabKind>(k);
  return std::nullopt;
}

bool stab_kind_has_bounds(StabKind kind) { return kind != StabKind::mtie && kind != StabKind::tierms; }

std::vector<double> phase_from_frequency(std::span<const double> y, double tau0) {
  std::vector<double> x(y.size() + 1);
  for (std::size_t k = 0; k < y.size(); ++k) x[k + 1] = x[k] + y[k] * tau0;
  return x;
}

StabValue stab_value(StabKind kind, std::span<const PhaseSeries> segments, long af) {
  if (af < 1 || segments.empty()) return {};
  Sums pooled;
  for (const PhaseSeries& s : segments) {
    const Sums v = kind_sums(kind, s.x, af);
    pooled.sum = kind == StabKind::mtie ? std::max(pooled.sum, v.sum) : pooled.sum + v.sum;
    pooled.n += v.n;
  }
  if (pooled.n == 0) return {};
  return {stab_deviation_from_sums(kind, pooled.sum, pooled.n, af, segments.front().tau0), pooled.n};
}

StabValue stab_value(StabKind kind, const PhaseSeries& s, long af) { return stab_value(kind, std::span(&s, 1), af); }

}  // namespace vdoc
