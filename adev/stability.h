// Frequency-stability statistics of a series of phase readings: the Allan,
// modified, Hadamard and total deviations, time deviation, MTIE and TIE rms,
// each with its term count, the dominant power-law noise and 68.3 %
// confidence bounds. Double precision; no program state.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "state/stab_point.h"

namespace vdoc {

// The kind's lower-case name ("adev" ...), and the kind of a name.
std::string_view stab_kind_name(StabKind kind);
std::optional<StabKind> stab_kind_from_name(std::string_view name);
// True for the kinds that have a noise type and bounds (all but MTIE, TIE rms).
bool stab_kind_has_bounds(StabKind kind);

// Phase readings x (s) spaced tau0 (s) apart.
struct PhaseSeries {
  std::span<const double> x;
  double tau0 = 1;
};

// Phase from fractional-frequency readings: x(0) = 0, x(k+1) = x(k) + y(k) tau0.
std::vector<double> phase_from_frequency(std::span<const double> y, double tau0);

// One deviation at one averaging factor, without noise type or bounds.
struct StabValue {
  double sigma = 0;  // the deviation (s for TDEV, MTIE, TIE rms; else dimensionless)
  long n = 0;        // term count as Stable32 reports it; 0: too few readings
};

// The deviation of the given kind at tau = af * tau0.
StabValue stab_value(StabKind kind, const PhaseSeries& s, long af);
// The same over segments of one record parted by gaps (each with the same
// tau0): every segment's terms pooled, no term spanning a gap.
StabValue stab_value(StabKind kind, std::span<const PhaseSeries> segments, long af);

// The deviation from a kind's sum of squared terms (MTIE: its largest
// peak-to-peak phase) and term count, at tau = m tau0.
double stab_deviation_from_sums(StabKind kind, double sum, long terms, long m, double tau0);

// Largest averaging factor at which a kind is shown.
long stab_max_af(StabKind kind, std::size_t readings);

enum class TauSpacing { all, octave, decade };
// The averaging factors of a spacing for this kind and length.
std::vector<long> stab_averaging_factors(StabKind kind, std::size_t readings, TauSpacing spacing);

// Dominant power-law noise at this averaging factor: alpha = 2 white PM,
// 1 flicker PM, 0 white FM, -1 flicker FM, -2 random-walk FM (down to -4 for
// the Hadamard kinds). Empty when too few averages remain to tell: beyond
// half the kind's largest averaging factor.
std::optional<int> stab_noise_alpha(StabKind kind, const PhaseSeries& s, long af);

// The noise type from the bias ratio B1 (standard over Allan variance of
// the frequency averages, judged for n terms) and, telling white from
// flicker phase noise, R(n) (modified over overlapping Allan variance;
// empty: white).
int stab_alpha_from_ratios(double b1, double n, std::optional<double> rn, long af);

// Equivalent degrees of freedom of a kind's estimate for noise alpha;
// 0 when the kind has none.
double stab_edf(StabKind kind, int alpha, long af, std::size_t readings);

// The degrees of freedom of independent segments of these sizes (sorted),
// added. A record parted by many gaps has many segments of a few sizes:
// each size is worked out once.
double stab_pooled_edf(StabKind kind, int alpha, long af, std::span<const std::size_t> sorted_sizes);

// Quantile of the chi-squared distribution with edf degrees of freedom.
double chi_squared_quantile(double p, double edf);

// The row at af; alpha_at_long_tau is the noise type taken where af is too
// long to identify its own (empty: identified at af regardless).
StabPoint stab_point(StabKind kind, const PhaseSeries& s, long af, std::optional<int> alpha_at_long_tau = std::nullopt);

// The 68.3 % chi-squared bounds of p.sigma for edf degrees of freedom (none
// when edf is not positive).
void stab_set_bounds(StabPoint& p, double edf);

// Over segments parted by gaps: the terms pooled, the noise type of the
// longest segment, the segments' degrees of freedom added.
StabPoint stab_point(StabKind kind, std::span<const PhaseSeries> segments, long af,
                     std::optional<int> alpha_at_long_tau = std::nullopt);

// Rows at the given averaging factors, in order; where a factor is too long
// for its own noise type, the type of the row before it holds.
std::vector<StabPoint> stab_table(StabKind kind, const PhaseSeries& s, std::span<const long> afs);
std::vector<StabPoint> stab_table(StabKind kind, std::span<const PhaseSeries> segments, std::span<const long> afs);

}  // namespace vdoc
