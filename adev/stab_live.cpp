/*
 * Running stability estimates, brought up to date with each phase reading instead of recomputed
 * from the whole record. live_add puts the reading in a ring, updates the sums of the averaging
 * factors from it, then appends it to an optional bounded history. live_gap closes a segment so
 * that no difference spans the gap, while the totals carry on across it; live_restart drops the
 * totals as well. live_table turns the sums into deviations with confidence bounds, except for
 * TOTDEV, whose reflected ends need the readings themselves and which is computed from the
 * history.
 */
#include "adev/stab_live.h"

#include <algorithm>
#include <cmath>

namespace vdoc {

namespace {

// Ring sizes are rounded up so that a mask wraps their indices: 13 slots become 16.
long power_of_two_at_least(long n) {
  long p = 1;
  while (p < n) p *= 2;
  return p;
}

// Resets what depends on consecutive readings, and the sums that judge the current segment's
// noise. The pooled totals stay, so a table still covers the earlier segments.
void clear_segment(LiveTau& t) {
  t.window = 0;
  t.differences = 0;
  t.high_first = t.high_count = t.low_first = t.low_count = 0;
  t.averages = 0;
  t.average_mean = t.average_m2 = 0;
  t.segment_adev = t.segment_oadev = t.segment_mdev = LiveSums{};
}

void add_term(LiveSums& s, double d) {
  s.sum += d * d;
  ++s.n;
}

// Reading k of the current segment (the ring holds the last 3 af + 1).
double at(const LiveStability& live, long k) {
  // With 16 slots, reading 20 is in slot 4, where it replaced reading 4. Callers must keep k at 0
  // or above and within the last ring.size() readings.
  return live.ring[static_cast<std::size_t>(k) & (live.ring.size() - 1)];
}

// MTIE's window of af + 1 readings ending at reading n: the monotone
// queues take n, drop what left the window, and give its peak-to-peak.
double window_peak_to_peak(const LiveStability& live, LiveTau& t, long n) {
  const long mask = static_cast<long>(t.high.size()) - 1;
  const double v = at(live, n);
  // The expired index goes before n is added: at af = 1 the queue has just two slots, and a third
  // index would overwrite its front. One check is enough because the window moves by one reading
  // per call.
  if (t.high_count > 0 && t.high[t.high_first] < n - t.af) t.high_first = (t.high_first + 1) & mask, --t.high_count;
  if (t.low_count > 0 && t.low[t.low_first] < n - t.af) t.low_first = (t.low_first + 1) & mask, --t.low_count;
  while (t.high_count > 0 && at(live, t.high[(t.high_first + t.high_count - 1) & mask]) <= v) --t.high_count;
  t.high[(t.high_first + t.high_count++) & mask] = n;
  while (t.low_count > 0 && at(live, t.low[(t.low_first + t.low_count - 1) & mask]) >= v) --t.low_count;
  t.low[(t.low_first + t.low_count++) & mask] = n;
  return at(live, t.high[t.high_first]) - at(live, t.low[t.low_first]);
}

// Adds the terms that end at reading n, counted from 0 within the segment. The early returns keep
// every look back inside the segment. Reading n must already be in the ring, since the window
// reads it from there.
void take(const LiveStability& live, LiveTau& t, long n, double x) {
  const long m = t.af;
  if (n < m) {
    // No full window yet, but the queues must still see these readings, as the first window starts
    // at reading 0.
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
    // Mean frequency over the last m readings, fed to a running mean and sum of squared
    // deviations. Values 1 then 3 give mean 2 and average_m2 = 2 * (3 - 2) = 2, so the sample
    // variance is 2 / (2 - 1) = 2.
    const double y = step / (m * live.tau0);
    ++t.averages;
    const double delta = y - t.average_mean;
    t.average_mean += delta / static_cast<double>(t.averages);
    t.average_m2 += delta * (y - t.average_mean);
  }
  if (n < 2 * m) return;
  const double d2 = x - 2 * at(live, n - m) + at(live, n - 2 * m);
  add_term(t.oadev, d2);
  add_term(t.segment_oadev, d2);
  if (aligned) add_term(t.adev, d2), add_term(t.segment_adev, d2);
  t.window += d2;
  // The second difference that leaves is the one that ended m readings ago. With m = 4 the
  // differences start at n = 8, the first full window is at n = 11, and the first removal, at n =
  // 12, reads back to reading 0; hence the ring's 3 af + 1 readings.
  if (++t.differences > m) t.window -= at(live, n - m) - 2 * at(live, n - 2 * m) + at(live, n - 3 * m);
  if (t.differences >= m) {
    const double term = static_cast<double>(t.window * t.window);
    t.mdev.sum += term;
    ++t.mdev.n;
    t.segment_mdev.sum += term;
    ++t.segment_mdev.n;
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
    // Null because no sums are kept for it; live_table handles this kind before it dereferences
    // the result.
    case StabKind::totdev: return nullptr;
  }
  return nullptr;
}

// The bias-ratio noise type of the current segment at this factor, from
// that segment's own sums: the earlier segments' noise says nothing of it.
std::optional<int> live_alpha(const LiveStability& live, const LiveTau& t, StabKind kind) {
  const LiveSums& adev = t.segment_adev;
  // A sample variance needs two averages, and a zero Allan sum would make the ratio below divide
  // by zero.
  if (t.averages < 2 || adev.n == 0 || adev.sum <= 0) return std::nullopt;
  const double standard = t.average_m2 / static_cast<double>(t.averages - 1);
  const double allan = stab_deviation_from_sums(StabKind::adev, adev.sum, adev.n, t.af, live.tau0);
  const bool overlapping_kind = kind == StabKind::oadev || kind == StabKind::ohdev;
  const bool modified_kind = kind == StabKind::mdev || kind == StabKind::tdev;
  const LiveSums& counted = overlapping_kind ? t.segment_oadev : modified_kind ? t.segment_mdev : adev;
  if (counted.n < 2) return std::nullopt;
  std::optional<double> rn;  // against the overlapping Allan variance, as for a file
  const LiveSums& mod = t.segment_mdev;
  const LiveSums& ov = t.segment_oadev;
  if (mod.n > 0 && ov.n > 0 && ov.sum > 0) {
    const double m = stab_deviation_from_sums(StabKind::mdev, mod.sum, mod.n, t.af, live.tau0);
    const double o = stab_deviation_from_sums(StabKind::oadev, ov.sum, ov.n, t.af, live.tau0);
    rn = m * m / (o * o);
  }
  return stab_alpha_from_ratios(standard / (allan * allan), static_cast<double>(counted.n), rn, t.af);
}

// Readings the history may hold beyond its limit before the oldest are
// dropped: a thirtieth of it (a day of a 30-day history), so that the move
// of what is kept comes once in that many readings.
long history_slack(long limit) { return std::max(limit / 30, 1L); }

void keep_in_history(LiveStability& live, double x, double mjd) {
  if (live.history_limit <= 0) return;
  // live_add has already counted this reading, so 1 marks the first of a segment.
  if (live.in_segment == 1) live.history_segments.push_back(LiveSegment{mjd, 0});
  live.history.push_back(x);
  ++live.history_segments.back().count;
  if (static_cast<long>(live.history.size()) < live.history_limit + history_slack(live.history_limit)) return;
  long drop = static_cast<long>(live.history.size()) - live.history_limit;
  live.history.erase(live.history.begin(), live.history.begin() + drop);
  // Trims from the oldest segment on, so that the counts still add up to the history's size.
  // Dropping 100 from segments of 60 and 3040 removes the first and leaves 3000 in the second,
  // whose start moves on by 40 tau0. As the limit is above zero, the newest segment survives.
  while (drop > 0) {
    LiveSegment& first = live.history_segments.front();
    const long taken = std::min(drop, first.count);
    first.count -= taken;
    first.mjd += static_cast<double>(taken) * live.tau0 / 86400.0;
    drop -= taken;
    if (first.count == 0) live.history_segments.erase(live.history_segments.begin());
  }
}

// TOTDEV of the history at every octave factor with terms, as the table of
// a file of the same readings.
std::vector<StabPoint> history_totdev(const LiveStability& live) {
  std::vector<long> afs;
  for (const LiveTau& t : live.taus) afs.push_back(t.af);
  std::vector<StabPoint> rows = stab_table(StabKind::totdev, live_history_series(live), afs);
  std::erase_if(rows, [](const StabPoint& p) { return p.n == 0; });
  return rows;
}

}  // namespace

LiveStability make_live_stability(double tau0, long max_af, long history_readings) {
  LiveStability live;
  live.tau0 = tau0;
  live.history_limit = std::max(history_readings, 0L);
  // Room for the limit plus the slack, the most the history reaches before it is trimmed, so
  // appending does not reallocate.
  if (live.history_limit > 0) live.history.reserve(live.history_limit + history_slack(live.history_limit));
  // Factors go up in octaves: a max_af of 10 gives 1, 2, 4 and 8.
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

// The order matters: the ring is written before take reads it, and in_segment is raised before the
// history tests it.
void live_add(LiveStability& live, double x, double mjd) {
  const long n = live.in_segment++;
  live.ring[static_cast<std::size_t>(n) & (live.ring.size() - 1)] = x;
  for (LiveTau& t : live.taus) take(live, t, n, x);
  keep_in_history(live, x, mjd);
}

void live_gap(LiveStability& live) {
  // Repeated gaps record no empty segment.
  if (live.in_segment == 0) return;
  live.segment_sizes.push_back(live.in_segment);
  // Indices start again at 0. The ring keeps its old values, but take looks back no further than
  // reading 0 of the new segment.
  live.in_segment = 0;
  for (LiveTau& t : live.taus) clear_segment(t);
}

void live_restart(LiveStability& live) {
  live.in_segment = 0;
  live.segment_sizes.clear();
  live.history.clear();
  live.history_segments.clear();
  for (LiveTau& t : live.taus) {
    clear_segment(t);
    t.oadev = t.adev = t.ohdev = t.hdev = t.mdev = t.tierms = t.mtie = LiveSums{};
  }
}

std::vector<StabPoint> live_table(const LiveStability& live, StabKind kind) {
  if (kind == StabKind::totdev) return history_totdev(live);
  std::vector<StabPoint> rows;
  std::optional<int> last;
  std::vector<std::size_t> sizes(live.segment_sizes.begin(), live.segment_sizes.end());
  sizes.push_back(static_cast<std::size_t>(live.in_segment));
  // Pooling groups runs of equal sizes, so 500, 1000, 500 must become 500, 500, 1000 for the
  // degrees of freedom to be worked out once per size.
  std::sort(sizes.begin(), sizes.end());  // once for every factor's bounds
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
    // Until some factor has given a noise type, rows carry the deviation without bounds.
    if (p.alpha) {
      stab_set_bounds(p, stab_pooled_edf(kind, *p.alpha, t.af, sizes));
    }
    rows.push_back(p);
  }
  return rows;
}

// The series are views into live.history, not copies: a later live_add or live_restart can move or
// clear the readings under them.
std::vector<PhaseSeries> live_history_series(const LiveStability& live) {
  std::vector<PhaseSeries> out;
  std::size_t first = 0;
  for (const LiveSegment& s : live.history_segments) {
    const std::size_t count = static_cast<std::size_t>(s.count);
    out.push_back(PhaseSeries{std::span<const double>(live.history).subspan(first, count), live.tau0});
    first += count;
  }
  return out;
}

}  // namespace vdoc
