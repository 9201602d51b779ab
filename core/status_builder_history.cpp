/*
 * Averages the finite readings of HISTORY_POINT_REPORTS reports into one ring point, then
 * publishes a fresh copy of the ring, oldest point first. The half-gathered sums stay in
 * status_history between calls.
 */
#include "core/status_builder_history.h"

#include <cmath>
#include <limits>

#include "state/status_history.h"

namespace vdoc {

namespace {

float mean(const HistoryGather& g, int i) {
  // Without one finite reading the mean is NaN, so a gap cannot pass for a zero.
  return g.count[i] > 0 ? static_cast<float>(g.sum[i] / g.count[i]) : std::numeric_limits<float>::quiet_NaN();
}

void publish() {
  StatusHistory& h = status_history;
  auto copy = std::make_shared<HistorySnapshot>();
  copy->version = ++h.published;
  copy->points.reserve(h.count);
  // The oldest point lies count slots behind next; adding HISTORY_POINTS keeps the dividend from
  // going negative: with 10 slots, next 2 and count 5, it is slot 7.
  const int first = (h.next - h.count + HISTORY_POINTS) % HISTORY_POINTS;
  for (int i = 0; i < h.count; ++i) copy->points.push_back(h.ring[(first + i) % HISTORY_POINTS]);
  publish_history(std::move(copy));
}

}  // namespace

void add_history_report(float pps_offset, float osc_offset, float dac_voltage, float temperature, int sats_used,
                        int64_t now) {
  StatusHistory& h = status_history;
  HistoryGather& g = h.gather;
  const float values[4] = {pps_offset, osc_offset, dac_voltage, temperature};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(values[i])) continue;  // a NaN the receiver sent must not poison the mean
    g.sum[i] += values[i];
    ++g.count[i];
  }
  // Reports with NaN readings count too, so a point's length in reports stays fixed.
  if (++g.reports < HISTORY_POINT_REPORTS) return;
  HistoryPoint& p = h.ring[h.next];
  p.time = now;
  p.pps_offset = mean(g, 0);
  p.osc_offset = mean(g, 1);
  p.dac_voltage = mean(g, 2);
  p.temperature = mean(g, 3);
  p.sats_used = static_cast<int16_t>(sats_used);
  h.next = (h.next + 1) % HISTORY_POINTS;
  if (h.count < HISTORY_POINTS) ++h.count;
  g = HistoryGather{};
  publish();
}

}  // namespace vdoc
