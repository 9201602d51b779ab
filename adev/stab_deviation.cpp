// The deviations themselves, each in one pass over the phase readings.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "adev/stability.h"

namespace vdoc {

namespace {

struct KindName {
  StabKind kind;
  std::string_view name;
};
constexpr std::array<KindName, stab_kind_count> kind_names{{
    {StabKind::adev, "adev"},
    {StabKind::oadev, "oadev"},
    {StabKind::mdev, "mdev"},
    {StabKind::tdev, "tdev"},
    {StabKind::hdev, "hdev"},
    {StabKind::ohdev, "ohdev"},
    {StabKind::totdev, "totdev"},
    {StabKind::mtie, "mtie"},
    {StabKind::tierms, "tierms"},
}};

double second_difference(std::span<const double> x, long i, long m) { return x[i + 2 * m] - 2 * x[i + m] + x[i]; }

double third_difference(std::span<const double> x, long i, long m) {
  return x[i + 3 * m] - 3 * x[i + 2 * m] + 3 * x[i + m] - x[i];
}

// Allan variance from second differences starting every `stride` readings.
StabValue allan(const PhaseSeries& s, long m, long stride) {
  const long N = static_cast<long>(s.x.size());
  StabValue v;
  double sum = 0;
  for (long i = 0; i + 2 * m < N; i += stride) {
    const double d = second_difference(s.x, i, m);
    sum += d * d;
    ++v.n;
  }
  if (v.n == 0) return {};
  const double tau = m * s.tau0;
  v.sigma = std::sqrt(sum / (2.0 * v.n * tau * tau));
  return v;
}

StabValue hadamard(const PhaseSeries& s, long m, long stride) {
  const long N = static_cast<long>(s.x.size());
  StabValue v;
  double sum = 0;
  for (long i = 0; i + 3 * m < N; i += stride) {
    const double d = third_difference(s.x, i, m);
    sum += d * d;
    ++v.n;
  }
  if (v.n == 0) return {};
  const double tau = m * s.tau0;
  v.sigma = std::sqrt(sum / (6.0 * v.n * tau * tau));
  return v;
}

// The modified Allan deviation: each term sums m consecutive second
// differences. The window's sum moves by one difference in and one out, in
// extended precision so that a million steps lose no digit that matters.
StabValue modified_allan(const PhaseSeries& s, long m) {
  const long N = static_cast<long>(s.x.size());
  const long terms = N - 3 * m + 1;
  if (m < 1 || terms < 1) return {};
  long double window = 0;
  for (long i = 0; i < m; ++i) window += second_difference(s.x, i, m);
  long double sum = 0;
  for (long j = 0;; ++j) {
    sum += window * window;
    if (j + 1 >= terms) break;
    window += second_difference(s.x, j + m, m) - second_difference(s.x, j, m);
  }
  const double tau = m * s.tau0;
  return {std::sqrt(static_cast<double>(sum) / (2.0 * m * m * tau * tau * terms)), terms};
}

// Reading k of the series extended by reflection about both ends, as the
// total deviation uses it: x(-j) = 2 x(0) - x(j), x(N-1+j) = 2 x(N-1) - x(N-1-j).
double reflected(std::span<const double> x, long k) {
  const long last = static_cast<long>(x.size()) - 1;
  if (k < 0) return 2 * x[0] - x[-k];
  if (k > last) return 2 * x[last] - x[2 * last - k];
  return x[k];
}

StabValue total(const PhaseSeries& s, long m) {
  const long N = static_cast<long>(s.x.size());
  if (m < 1 || m > N - 2 || N < 3) return {};
  double sum = 0;
  for (long i = 1; i <= N - 2; ++i) {
    const double d = reflected(s.x, i - m) - 2 * s.x[i] + reflected(s.x, i + m);
    sum += d * d;
  }
  const double tau = m * s.tau0;
  return {std::sqrt(sum / (2.0 * tau * tau * (N - 2))), N - 2};
}

// Largest peak-to-peak phase over every window of m + 1 readings, the
// window's extremes kept in two monotone queues of indices.
StabValue max_time_interval_error(const PhaseSeries& s, long m) {
  const long N = static_cast<long>(s.x.size());
  if (m < 1 || m >= N) return {};
  const long size = m + 1;
  std::vector<long> high(size), low(size);  // rings of indices, values falling / rising
  long hf = 0, hn = 0, lf = 0, ln = 0;      // first slot and length of each ring
  double worst = 0;
  for (long i = 0; i < N; ++i) {
    // First the index that left the window, so that each ring holds at
    // most the window's m + 1 indices.
    if (hn > 0 && high[hf] <= i - size) hf = (hf + 1) % size, --hn;
    if (ln > 0 && low[lf] <= i - size) lf = (lf + 1) % size, --ln;
    const double v = s.x[i];
    while (hn > 0 && s.x[high[(hf + hn - 1) % size]] <= v) --hn;
    high[(hf + hn++) % size] = i;
    while (ln > 0 && s.x[low[(lf + ln - 1) % size]] >= v) --ln;
    low[(lf + ln++) % size] = i;
    if (i >= m) worst = std::max(worst, s.x[high[hf]] - s.x[low[lf]]);
  }
  return {worst, N - m};
}

StabValue time_interval_error_rms(const PhaseSeries& s, long m) {
  const long N = static_cast<long>(s.x.size());
  if (m < 1 || m >= N) return {};
  double sum = 0;
  for (long i = 0; i + m < N; ++i) {
    const double d = s.x[i + m] - s.x[i];
    sum += d * d;
  }
  return {std::sqrt(sum / (N - m)), N - m};
}

}  // namespace

std::string_view stab_kind_name(StabKind kind) { return kind_names[static_cast<int>(kind)].name; }

std::optional<StabKind> stab_kind_from_name(std::string_view name) {
  for (const KindName& k : kind_names)
    if (k.name == name) return k.kind;
  return std::nullopt;
}

bool stab_kind_has_bounds(StabKind kind) { return kind != StabKind::mtie && kind != StabKind::tierms; }

std::vector<double> phase_from_frequency(std::span<const double> y, double tau0) {
  std::vector<double> x(y.size() + 1);
  for (std::size_t k = 0; k < y.size(); ++k) x[k + 1] = x[k] + y[k] * tau0;
  return x;
}

StabValue stab_value(StabKind kind, const PhaseSeries& s, long af) {
  if (af < 1) return {};
  switch (kind) {
    case StabKind::adev: return allan(s, af, af);
    case StabKind::oadev: return allan(s, af, 1);
    case StabKind::mdev: return modified_allan(s, af);
    case StabKind::tdev: {
      StabValue v = modified_allan(s, af);
      v.sigma *= af * s.tau0 / std::sqrt(3.0);
      return v;
    }
    case StabKind::hdev: return hadamard(s, af, af);
    case StabKind::ohdev: return hadamard(s, af, 1);
    case StabKind::totdev: return total(s, af);
    case StabKind::mtie: return max_time_interval_error(s, af);
    case StabKind::tierms: return time_interval_error_rms(s, af);
  }
  return {};
}

}  // namespace vdoc
