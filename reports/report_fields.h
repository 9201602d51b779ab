// Payload helpers shared by the report decoders: bytes, dropped fields,
// lists whose length the packet itself gives, and narrowing to single.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "tsip/reader.h"

namespace vdoc {

inline uint8_t read_byte() { return static_cast<uint8_t>(read_code()); }

// Reads and drops n payload bytes.
inline void drop_bytes(int n) {
  for (int i = 0; i < n; ++i) read_code();
}

// Reads and drops n payload bytes, then runs the end-of-packet check:
// the whole decoder of a report that is only kept in step.
inline void drop_report(int n) {
  drop_bytes(n);
  check_packet_end();
}

// A packet end or start has turned up where payload was expected: what the
// decoder reads from here on belongs to another packet.
inline bool framing_seen() { return (pkt_flags & (PKT_FLAG_END | PKT_FLAG_START)) != 0; }

// Drops a run of n bytes whose length came in the packet; a corrupted length
// stops at the packet end instead of eating the packets behind it.
inline void drop_counted(int n) {
  for (int i = 0; i < n && !framing_seen(); ++i) read_code();
}

// Single precision of v; magnitudes beyond its range become infinities
// (which every display range refuses) instead of an undefined conversion.
inline float to_single(double v) {
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return static_cast<float>(v);
}

// A single-precision payload field, kept as single precision.
inline float read_float() { return to_single(read_single()); }

}  // namespace vdoc
