// Payload helpers shared by the report decoders: reports kept only in step,
// and narrowing to single precision.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "tsip/reader.h"

namespace vdoc {

// Passes over a report of n payload bytes whose values are not kept, then
// runs the end-of-packet check: the whole decoder of such a report.
inline void drop_report(size_t n) {
  packet_fields().skip(n);
  check_packet_end();
}

// Single precision of v; magnitudes beyond its range become infinities
// (which every display range refuses) instead of an undefined conversion.
inline float to_single(double v) {
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return static_cast<float>(v);
}

}  // namespace vdoc
