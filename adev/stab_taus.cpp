// Which averaging factors a table shows: the largest per kind, and the
// all, octave and decade spacings Stable32's tables use.
#include <vector>

#include "adev/stability.h"

namespace vdoc {

namespace {

// Decades spanned by the record of n readings: the least d with 10^d >= n - 1.
long record_decades(std::size_t n) {
  long d = 1;
  for (std::size_t p = 10; p + 1 < n; p *= 10) ++d;
  return d;
}

// About 490 averaging factors over the record's decades: every one at
// first, then steps that grow with the factor (af / spread + 1), which
// keeps the points evenly spaced on a logarithmic tau axis.
constexpr long all_tau_points_per_ln_decade = 213;

}  // namespace

long stab_max_af(StabKind kind, std::size_t readings) {
  const long span = static_cast<long>(readings) - 1;  // tau0 intervals in the record
  if (span < 2) return 0;
  switch (kind) {
    case StabKind::adev:
    case StabKind::hdev: return (span - 1) / 5;  // tau below a fifth of the record
    case StabKind::oadev:
    case StabKind::mdev:
    case StabKind::tdev:
    case StabKind::ohdev:
    case StabKind::tierms: return (span - 1) / 4;
    case StabKind::totdev: return (span - 1) / 2;
    case StabKind::mtie: return span - 1;
  }
  return 0;
}

std::vector<long> stab_averaging_factors(StabKind kind, std::size_t readings, TauSpacing spacing) {
  const long max = stab_max_af(kind, readings);
  std::vector<long> afs;
  switch (spacing) {
    case TauSpacing::all: {
      const long spread = all_tau_points_per_ln_decade / record_decades(readings);
      for (long af = 1; af <= max; af += af / spread + 1) afs.push_back(af);
      break;
    }
    case TauSpacing::octave:
      // MTIE's windows of 2^k readings span 2^k - 1 intervals.
      for (long p = 1; (kind == StabKind::mtie ? p * 2 - 1 : p) <= max; p *= 2)
        afs.push_back(kind == StabKind::mtie ? p * 2 - 1 : p);
      break;
    case TauSpacing::decade:
      for (long p = 1; p <= max; p *= 10)
        for (long f : {1, 2, 4})
          if (p * f <= max) afs.push_back(p * f);
      break;
  }
  return afs;
}

}  // namespace vdoc
