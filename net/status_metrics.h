// The status snapshot as Prometheus metrics, in the text exposition format.
#pragma once
#include <cstdint>
#include <string>

#include "state/status_snapshot.h"

namespace vdoc {

// s may be null (nothing published yet); last_packet_ns and now_ns are
// monotonic times, last_packet_ns 0 before the first packet.
std::string status_metrics_text(const StatusSnapshot* s, const StatusLabels& labels, int64_t last_packet_ns,
                                int64_t now_ns);

}  // namespace vdoc
