// The last 24 hours of the timing measurements for remote viewers: a ring
// of points, each the mean of a few seconds' reports, filled by the program
// thread and published to other threads as immutable copies.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vdoc {

constexpr int HISTORY_POINT_REPORTS = 10;  // supplemental reports (seconds) in one point
constexpr int HISTORY_POINTS = 8640;       // 24 h of points

struct HistoryPoint {
  int64_t time = 0;          // Unix time, s, of the point's last report (the host's clock)
  float pps_offset = 0;      // ns, mean; NaN when no report had a number
  float osc_offset = 0;      // ppb, mean
  float dac_voltage = 0;     // V, mean
  float temperature = 0;     // degrees C, mean
  int16_t sats_used = -1;    // at the point's last report; -1 before the satellites are listed

  bool operator==(const HistoryPoint&) const = default;
};

// The sums of the point being gathered.
struct HistoryGather {
  double sum[4] = {};  // pps, osc, dac, temperature
  int count[4] = {};   // reports with a number, per value
  int reports = 0;
};

// Program thread only. 8640 points of 32 bytes: 276 kB.
struct StatusHistory {
  std::array<HistoryPoint, HISTORY_POINTS> ring{};
  int next = 0;   // slot of the next point
  int count = 0;  // points held
  HistoryGather gather;
  uint64_t published = 0;  // copies published
};
extern StatusHistory status_history;

// What readers get: the points oldest first, and a number that grows with
// every point added.
struct HistorySnapshot {
  uint64_t version = 0;
  std::vector<HistoryPoint> points;
};

// Program thread: makes h the newest copy.
void publish_history(std::shared_ptr<const HistorySnapshot> h);
// Any thread: the newest copy, or null before the first point.
std::shared_ptr<const HistorySnapshot> latest_history();

void reset_status_history();

}  // namespace vdoc
