// The status snapshot as Prometheus metrics, in the text exposition format.
//
// Every family is there from the first scrape. A value the receiver gives
// (measurements, states, alarms, satellite counts) is NaN while it is not
// known: before the receiver first reports it, and while no packet has come
// for 5 s, so that a silent line never repeats old values as fresh ones.
// Counters and vdoc's own gauges always hold their value.
#pragma once
#include <cstdint>
#include <string>

#include "state/status_snapshot.h"

namespace vdoc {

// last_packet_ns, start_ns and now_ns are monotonic times, last_packet_ns 0
// before the first packet; start_unix is when vdoc started (Unix s).
struct MetricsClock {
  int64_t last_packet_ns = 0;
  int64_t start_ns = 0;
  int64_t start_unix = 0;
  int64_t now_ns = 0;
};
// s may be null (nothing published yet); the labels name the states and
// alarm bits.
std::string status_metrics_text(const StatusSnapshot* s, const StatusLabels& labels, const MetricsClock& clock);

}  // namespace vdoc
