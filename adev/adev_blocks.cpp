#include "adev/adev_blocks.h"

#include <iterator>
#include <vector>

#include "adev/adev_phase.h"
#include "adev/adev_q.h"

namespace vdoc {

namespace {

// Term j of a tau (the one whose newest sample is sample j, counted from the
// cache's start) goes into block j / block_terms, held in slot
// (j / block_terms) % block_slots: enough slots for every block a full
// window touches, so none is reused while inside it.
constexpr int64_t block_terms = 128;
constexpr int64_t block_slots = 256;
static_assert(block_slots * block_terms > ADEV_Q_SLOTS + 2 * block_terms);

// Every tau of the 1-2-5 sequence that can have a table row; the next one
// (20000) never has enough terms in a full ring.
constexpr int32_t cached_taus[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr int tau_count = static_cast<int>(std::size(cached_taus));
static_assert(ADEV_Q_MAX_COUNT - 2 * 20000 < ADEV_MIN_TERMS);
static_assert(tau_count == ADEV_BLOCK_TAUS && block_slots == ADEV_BLOCK_SLOTS);

// The sums and the ring as they last followed it.
AdevBlocks& cache() { return adev_state.blocks; }

int32_t next_slot(int32_t slot) { return slot + 1 >= ADEV_Q_SLOTS ? 0 : slot + 1; }

int32_t back(int32_t slot, int32_t n) { return slot >= n ? slot - n : slot - n + ADEV_Q_SLOTS; }

void remember() {
  cache().seen_in = adev_state.adev_q_in;
  cache().seen_out = adev_state.adev_q_out;
  cache().seen_count = adev_state.adev_q_count;
}

bool ring_as_seen() {
  const AdevBlocks& c = cache();
  return c.seen_in == adev_state.adev_q_in && c.seen_out == adev_state.adev_q_out && c.seen_count == adev_state.adev_q_count;
}

// True when the ring moved by exactly one adev_add_sample since last seen.
bool advanced_by_one() {
  const AdevBlocks& c = cache();
  const bool was_full = c.seen_count == ADEV_Q_MAX_COUNT;
  return adev_state.adev_q_in == next_slot(c.seen_in) && adev_state.adev_q_out == (was_full ? next_slot(c.seen_out) : c.seen_out) &&
         adev_state.adev_q_count == (was_full ? c.seen_count : c.seen_count + 1);
}

int64_t first_held() { return cache().newest - adev_state.adev_q_count + 1; }

// The kind is fixed per loop, so each loop is a plain conversion.
template <int kind>
[[gnu::always_inline]] inline void load_slots(const AdevEntry* e, int64_t len, double* out) {
  for (int64_t k = 0; k < len; ++k) out[k] = adev_phase(kind, e[k]);
}

// Phases of len consecutive samples from sample from onward: at most two
// runs of slots, before and after the ring's end. Always inlined, like the
// rest of the edge sum, so each caller's instruction set is used for it.
[[gnu::always_inline]] inline void load_run(int kind, int64_t from, int64_t len, double* out) {
  int64_t slot = adev_state.adev_q_out + (from - first_held());
  if (slot >= ADEV_Q_SLOTS) slot -= ADEV_Q_SLOTS;
  const int64_t first = len < ADEV_Q_SLOTS - slot ? len : ADEV_Q_SLOTS - slot;
  if (kind == ADEV_KIND_PPS) {
    load_slots<ADEV_KIND_PPS>(adev_q + slot, first, out);
    load_slots<ADEV_KIND_PPS>(adev_q, len - first, out + first);
  } else {
    load_slots<ADEV_KIND_OSC>(adev_q + slot, first, out);
    load_slots<ADEV_KIND_OSC>(adev_q, len - first, out + first);
  }
}

// Adds the squares of the second differences of len terms, term k into
// s[k % 4], so the additions do not wait for each other.
[[gnu::always_inline]] inline void add_terms(const double* after, const double* at, const double* before, int64_t len, double s[4]) {
  double t[4] = {s[0], s[1], s[2], s[3]};  // kept apart from the inputs
  int64_t k = 0;
  for (; k + 4 <= len; k += 4) {
#pragma GCC unroll 4
    for (int64_t l = 0; l < 4; ++l) {
      const double d = adev_second_difference(after[k + l], at[k + l], before[k + l]);
      t[l] += d * d;
    }
  }
  for (; k < len; ++k) {
    const double d = adev_second_difference(after[k], at[k], before[k]);
    t[k % 4] += d * d;
  }
  for (int l = 0; l < 4; ++l) s[l] = t[l];
}

// Terms lo .. hi - 1 formed one by one from the ring; term j goes into
// partial sum (j - lo) % 4. When the three samples of the terms overlap
// (short taus), one run of the ring serves them all; otherwise each block's
// worth of terms reads three runs. Either way every term and every sum is
// formed the same way.
[[gnu::always_inline]] inline double edge_sum_of(int kind, int32_t n, int64_t lo, int64_t hi) {
  double s[4] = {};
  double window[3 * block_terms];
  if (hi - lo + 2 * n <= static_cast<int64_t>(std::size(window))) {
    load_run(kind, lo - 2 * n, hi - lo + 2 * n, window);
    add_terms(window + 2 * n, window + n, window, hi - lo, s);
    return (s[0] + s[1]) + (s[2] + s[3]);
  }
  double after[block_terms], at[block_terms], before[block_terms];
  for (int64_t j = lo; j < hi; j += block_terms) {  // block_terms is a multiple of 4
    const int64_t len = hi - j < block_terms ? hi - j : block_terms;
    load_run(kind, j, len, after);
    load_run(kind, j - n, len, at);
    load_run(kind, j - 2 * n, len, before);
    add_terms(after, at, before, len, s);
  }
  return (s[0] + s[1]) + (s[2] + s[3]);
}

__attribute__((target("avx2")))
double edge_sum_avx2(int kind, int32_t n, int64_t lo, int64_t hi) {
  return edge_sum_of(kind, n, lo, hi);
}

double edge_sum_plain(int kind, int32_t n, int64_t lo, int64_t hi) { return edge_sum_of(kind, n, lo, hi); }

// The AVX2 build where the processor has it (the same operations on wider
// registers), chosen at each call by a plain check, as the full sums are.
double edge_sum(int kind, int32_t n, int64_t lo, int64_t hi) {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? edge_sum_avx2(kind, n, lo, hi) : edge_sum_plain(kind, n, lo, hi);
}

// Adds blocks first .. end - 1 (block numbers, not slots), block b into
// s[b % 4], walking the slots as at most two plain runs (a slot number and
// its block number agree modulo 4).
void add_blocks(const double* blocks, uint64_t first, uint64_t end, double s[4]) {
  constexpr uint64_t slots = block_slots;
  for (uint64_t b = first; b < end;) {
    const uint64_t slot = b % slots;
    const uint64_t len = end - b < slots - slot ? end - b : slots - slot;
    const double* p = blocks + slot;
    uint64_t i = 0;
    for (; i < len && (slot + i) % 4 != 0; ++i) s[(slot + i) % 4] += p[i];
    for (; i + 4 <= len; i += 4) {
      s[0] += p[i];
      s[1] += p[i + 1];
      s[2] += p[i + 2];
      s[3] += p[i + 3];
    }
    for (; i < len; ++i) s[(slot + i) % 4] += p[i];
    b += len;
  }
}

// Every term of the samples held, in the order adev_blocks_add adds them.
void rebuild() {
  for (auto& kind : cache().block_sum)
    for (auto& tau : kind)
      for (double& b : tau) b = 0;
  cache().newest = adev_state.adev_q_count - 1;
  const int64_t count = adev_state.adev_q_count;
  std::vector<double> phase(static_cast<size_t>(count));
  for (int kind = 0; kind < 2; ++kind) {
    load_run(kind, 0, count, phase.data());
    for (int t = 0; t < tau_count; ++t) {
      const int64_t n = cached_taus[t];
      for (int64_t j = 2 * n; j < count; ++j) {
        const double d = adev_second_difference(phase[j], phase[j - n], phase[j - 2 * n]);
        cache().block_sum[kind][t][(j / block_terms) % block_slots] += d * d;
      }
    }
  }
  remember();
  cache().valid = true;
}

int tau_index(int32_t n) {
  for (int t = 0; t < tau_count; ++t)
    if (cached_taus[t] == n) return t;
  return -1;
}

}  // namespace

void adev_blocks_add() {
  const bool followed = cache().valid && advanced_by_one();
  if (!followed && adev_state.adev_q_count == 1) {
    // The first sample: follow the ring from here on, so that tables asked
    // for only at the end need no rebuild over every sample then.
    rebuild();
    return;
  }
  remember();
  if (!followed) {
    cache().valid = false;  // rebuilt when next needed
    return;
  }
  ++cache().newest;
  const int64_t slot = (cache().newest / block_terms) % block_slots;
  if (cache().newest % block_terms == 0) {
    for (auto& kind : cache().block_sum)
      for (auto& tau : kind) tau[slot] = 0;
  }
  // Each tau's two older samples are found once for both kinds.
  const int32_t at = back(adev_state.adev_q_in, 1);
  const AdevEntry& newest_entry = adev_q[at];
  for (int t = 0; t < tau_count; ++t) {
    const int32_t n = cached_taus[t];
    if (adev_state.adev_q_count <= 2 * n) break;
    const AdevEntry& middle = adev_q[back(at, n)];
    const AdevEntry& oldest = adev_q[back(at, 2 * n)];
    for (int kind = 0; kind < 2; ++kind) {
      const double d = adev_second_difference(adev_phase(kind, newest_entry), adev_phase(kind, middle),
                                              adev_phase(kind, oldest));
      cache().block_sum[kind][t][slot] += d * d;
    }
  }
}

void adev_blocks_forget() { cache().valid = false; }

bool adev_blocks_sum(int kind, int32_t n, double& sum, int64_t& terms) {
  if (n <= 0 || (kind != ADEV_KIND_OSC && kind != ADEV_KIND_PPS)) return false;
  sum = 0;
  terms = adev_state.adev_q_count > 2 * static_cast<int64_t>(n) ? adev_state.adev_q_count - 2 * static_cast<int64_t>(n) : 0;
  if (terms == 0) return true;  // any tau too long for the samples held
  const int t = tau_index(n);
  if (t < 0 || !adev_q) return false;
  if (!cache().valid || !ring_as_seen()) rebuild();
  const int64_t lo = first_held() + 2 * n, hi = cache().newest + 1;
  const int64_t lo_end = (lo + block_terms - 1) / block_terms * block_terms;
  const int64_t hi_start = hi / block_terms * block_terms;
  if (lo_end >= hi_start) {  // no whole block inside
    sum = edge_sum(kind, n, lo, hi);
    return true;
  }
  // The newest block holds terms hi_start .. hi - 1 already: it was cleared
  // when its first term came or when the blocks were rebuilt.
  const double* blocks = cache().block_sum[kind][t];
  double s[4] = {edge_sum(kind, n, lo, lo_end), hi > hi_start ? blocks[(hi_start / block_terms) % block_slots] : 0};
  add_blocks(blocks, static_cast<uint64_t>(lo_end / block_terms), static_cast<uint64_t>(hi_start / block_terms), s);
  sum = (s[0] + s[1]) + (s[2] + s[3]);
  return true;
}

}  // namespace vdoc
