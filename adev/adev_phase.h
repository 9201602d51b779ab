// One sample as phase in seconds, and the second difference of three phases:
// the full sums and the block cache must form every term the same way.
#pragma once
#include "adev/adev_q.h"

namespace vdoc {

// The sample scale is a single-precision constant; everything after it is
// double precision.
constexpr double adev_sample_scale = static_cast<double>(1e-9f);
constexpr double adev_osc_sample_factor = 100.0;

inline double adev_scaled(int kind, const AdevEntry& e) {
  return kind == ADEV_KIND_PPS ? static_cast<double>(e.pps) : static_cast<double>(e.osc) * adev_osc_sample_factor;
}

inline double adev_phase(int kind, const AdevEntry& e) { return adev_sample_scale * adev_scaled(kind, e); }

inline double adev_second_difference(double after, double at, double before) { return (after - at) - (at - before); }

}  // namespace vdoc
