#include "adev/stab_live.h"

#include <algorithm>
#include <cmath>

namespace vdoc {

namespace {

long power_of_two_at_least(long n) {
  long p = 1;
  while (p < n) p *= 2;
  return p;
}

void clear_segment(LiveTau& t) {
  t.window = 0;
  t.differences = 0;
  t.high_first = t.high_count = t.low_first = t.low_count = 0;
  t.averages = 0;
  t.average_mean = t.average_m2 = 0;
}

void add_term(LiveSums& s, double d) {
  s.sum += d * d;
  ++s.n;
}

// Reading k of the current segment (the ring holds the last 3 af + 1).
double at(const LiveStability& live, long k) {
  return live.ring[static_cast<std::size_t>(k) & (live.ring.size() - 1)];
}

// MTIE's window of af + 1 readings ending at reading n: the monotone
// queues take n, drop what left the window, and give its peak-to-peak.
double window_peak_to_peak(const LiveStability& live, LiveTau& t, long n) {
  const long mask = static_cast<long>(t.high.size()) - 1;
  const double v = at(live, n);
  if (t.high_count > 0 && t.high[t.high_first] < n - t.af) t.high_first = (t.high_first + 1) & mask, --t.high_count;
  if (t.low_count > 0 && t.low[t.low_first] < n - t.af) t.low_first = (t.low_first + 1) & mask, --t.low_count;
  while (t.high_count > 0 && at(live, t.high[(t.high_first + t.high_count - 1) & mask]) <= v) --t.high_count;
  t.high[(t.high_first + t.high_count++) & mask] = n;
  while (t.low_count > 0 && at(live, t.low[(t.low_first + t.low_count - 1) & mask]) >= v) --t.low_count;
  t.low[(t.low_first + t.low_count++) & mask] = n;
  return at(live, t.high[t.high_first]) - at(live, t.low[t.low_first]);
}

void take(const LiveStability& live, LiveTau& t, long n, double x) {
  const long m = t.af;
  if (n < m) {
    window_peak_to_peak(live, t, n);
    return;
  }
  const double step = x - at(live, n - m);
  add_term(t.tierms, step);
  const double spread = window_peak_to_peak(live, t, n);
  t.mtie.sum = std::max(t.mtie.sum, spread);
  ++t.mtie.n;
  const bool aligned = n % m == 0;  // a term of the non-overlapping kinds ends here
  if (aligned) {
    const double y = step / (m * live.tau0);
    ++t.averages;
    const double delta = y - t.average_mean;
    t.average_mean += delta / static_cast<double>(t.averages);
    t.average_m2 += delta * (y - t.average_mean);
  }
  if (n < 2 * m) return;
  const double d2 = x - 2 * at(live, n - m) + at(live, n - 2 * m);
  add_term(t.oadev, d2);
  if (aligned) add_term(t.adev, d2);
  t.window += d2;
  if (++t.differences > m) t.window -= at(live, n - m) - 2 * at(live, n - 2 * m) + at(live, n - 3 * m);
  if (t.differences >= m) {
    t.mdev.sum += static_cast<double>(t.window * t.window);
    ++t.mdev.n;
  }
  if (n < 3 * m) return;
  const double d3 = x - 3 * at(live, n - m) + 3 * at(live, n - 2 * m) - at(live, n - 3 * m);
  add_term(t.ohdev, d3);
  if (aligned) add_term(t.hdev, d3);
}

const LiveSums* sums_of(const LiveTau& t, StabKind kind) {
  switch (kind) {
    case StabKind::adev: return &t.adev;
    case StabKind::oadev: return &t.oadev;
    case StabKind::mdev:
    case StabKind::tdev: return &t.mdev;
    case StabKind::hdev: return &t.hdev;
    case StabKind::ohdev: return &t.ohdev;
    case StabKind::mtie: return &t.mtie;
    case StabKind::tierms: return &t.tierms;
    case StabKind::totdev: return nullptr;
  }
  return nullptr;
}

// The bias-ratio noise type of the current segment at this factor.
std::optional<int> live_alpha(const LiveStability& live, const LiveTau& t, StabKind kind) {
  if (t.averages < 2 || t.adev.n == 0 || t.adev.sum <= 0) return std::nullopt;
  const double standard = t.average_m2 / static_cast<double>(t.averages - 1);
  const double allan = stab_deviation_from_sums(StabKind::adev, t.adev.sum, t.adev.n, t.af, live.tau0);
  const LiveSums& counted = kind == StabKind::hdev ? t.adev : kind == StabKind::ohdev ? t.oadev : *sums_of(t, kind);
  if (counted.n < 2) return std::nullopt;
  std::optional<double> rn;
  if (t.mdev.n > 0) {
    const double mod = stab_deviation_from_sums(StabKind::mdev, t.mdev.sum, t.mdev.n, t.af, live.tau0);
    rn = mod * mod / (allan * allan);
  }
  return stab_alpha_from_ratios(standard / (allan * allan), static_cast<double>(counted.n), rn, t.af);
}

}  // namespace

LiveStability make_live_stability(double tau0, long max_af) {
  LiveStability live;
  live.tau0 = tau0;
  for (long af = 1; af <= max_af; af *= 2) {
    LiveTau t;
    t.af = af;
    t.high.resize(power_of_two_at_least(af + 1));
    t.low.resize(t.high.size());
    live.taus.push_back(std::move(t));
  }
  live.ring.resize(power_of_two_at_least(3 * std::max(max_af, 1L) + 1));
  return live;
}

void live_add(LiveStability& live, double x) {
  const long n = live.in_segment++;
  live.ring[static_cast<std::size_t>(n) & (live.ring.size() - 1)] = x;
  for (LiveTau& t : live.taus) take(live, t, n, x);
}

void live_gap(LiveStability& live) {
  if (live.in_segment == 0) return;
  live.segment_sizes.push_back(live.in_segment);
  live.in_segment = 0;
  for (LiveTau& t : live.taus) clear_segment(t);
}

void live_restart(LiveStability& live) {
  live.in_segment = 0;
  live.segment_sizes.clear();
  for (LiveTau& t : live.taus) {
    clear_segment(t);
    t.oadev = t.adev = t.ohdev = t.hdev = t.mdev = t.tierms = t.mtie = LiveSums{};
  }
}

std::vector<StabPoint> live_table(const LiveStability& live, StabKind kind) {
  std::vector<StabPoint> rows;
  if (kind == StabKind::totdev) return rows;
  std::optional<int> last;
  for (const LiveTau& t : live.taus) {
    const LiveSums& s = *sums_of(t, kind);
    if (s.n == 0) continue;
    StabPoint p;
    p.af = t.af;
    p.tau = t.af * live.tau0;
    p.n = s.n;
    p.sigma = stab_deviation_from_sums(kind, s.sum, s.n, t.af, live.tau0);
    if (stab_kind_has_bounds(kind)) {
      // As in the tables of a file: too long a factor for the current
      // segment keeps the type of the factor before.
      if (t.af <= stab_max_af(kind, static_cast<std::size_t>(live.in_segment)) / 2) p.alpha = live_alpha(live, t, kind);
      if (!p.alpha) p.alpha = last;
      last = p.alpha;
    }
    if (p.alpha) {
      double edf = stab_edf(kind, *p.alpha, t.af, static_cast<std::size_t>(live.in_segment));
      for (long size : live.segment_sizes) edf += stab_edf(kind, *p.alpha, t.af, static_cast<std::size_t>(size));
      stab_set_bounds(p, edf);
    }
    rows.push_back(p);
  }
  return rows;
}

}  // namespace vdoc
