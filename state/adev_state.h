// The ADEV sample ring (the newest 22000 samples), the two tables computed
// from it, their refresh counts, and the block sums that speed up the OADEV
// rows. Owned by adev/; the status snapshot reads the tables.
#pragma once
#include <cstdint>

#include "state/adev_mode.h"

namespace vdoc {

struct AdevEntry {
  float osc;  // oscillator offset, ppb
  float pps;  // PPS offset, ns
};
static_assert(sizeof(AdevEntry) == 8);

constexpr int ADEV_Q_SLOTS = 22001;   // usable ring slots; one stays free
constexpr int ADEV_Q_ALLOC = 22002;
constexpr int ADEV_Q_MAX_COUNT = ADEV_Q_SLOTS - 1;

constexpr int ADEV_KIND_OSC = 0;
constexpr int ADEV_KIND_PPS = 1;
constexpr int ADEV_MAX_TABLE_ROWS = 20;

struct AdevRow {
  int32_t tau;    // s
  float value;    // deviation for this tau
  int32_t terms;  // second differences summed
};

struct AdevTable {
  int kind = ADEV_KIND_PPS;
  int type = ADEV_TYPE_OADEV;
  int rows = 0;
  AdevRow row[ADEV_MAX_TABLE_ROWS] = {};
  float bottom = 0, top = 0;  // deviations at the ends of the curve's vertical scale
};

// The block sums' shape: the taus of the 1-2-5 sequence that can have a
// row, and the block slots a full ring's terms take.
constexpr int ADEV_BLOCK_TAUS = 13;
constexpr int ADEV_BLOCK_SLOTS = 256;

// The sums of the squared overlapping second differences (s^2) over fixed
// blocks of samples, by kind, tau and block slot, and the ring as they last
// followed it.
struct AdevBlocks {
  double block_sum[2][ADEV_BLOCK_TAUS][ADEV_BLOCK_SLOTS] = {};
  bool valid = false;  // false: rebuilt from the ring when next needed
  int32_t seen_in = 0, seen_out = 0, seen_count = 0;
  int64_t newest = -1;  // number of the newest sample followed, from the cache's start
};

struct AdevState {
  // The ring: adev_q_count samples from slot adev_q_out onward, wrapping at
  // ADEV_Q_SLOTS (the slots themselves are adev_q below).
  int32_t adev_q_in = 0;
  int32_t adev_q_out = 0;
  int32_t adev_q_count = 0;

  AdevTable pps_adev_table;     // upper table on screen
  AdevTable osc_adev_table;     // lower table on screen
  int16_t adev_tick = 0;        // supplemental reports counted toward the next sample
  int adev_max_rows = 0;        // largest row count adev_update has shown
  uint8_t adev_pps_refresh = 0; // reports since the last refresh of each table
  uint8_t adev_osc_refresh = 0;
  bool pps_due = false, osc_due = false;  // counted to their refresh, not refreshed yet

  AdevBlocks blocks;
};

extern AdevState adev_state;

// The ring's ADEV_Q_ALLOC slots, allocated once by init_queues at start-up
// and kept for the run: a reset empties the ring by its counters.
extern AdevEntry* adev_q;

}  // namespace vdoc
