#include "adev/adev_q.h"

#include <cmath>
#include <memory>

#include "adev/adev_blocks.h"
#include "adev/adev_file.h"
#include "adev/adev_phase.h"
#include "adev/adev_table.h"
#include "adev/stab_live_run.h"
#include "display/colour.h"
#include "screen/graph.h"
#include "state/rcvr_status.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

// One run of consecutive slots. The samples of four slots are read before
// any of them is stored, so the stores do not hold up the next reads.
template <typename Sample>
void load_slots(const AdevEntry* e, int32_t len, double* out, Sample sample) {
  int32_t k = 0;
  for (; k + 4 <= len; k += 4) {
    const double a = sample(e[k]), b = sample(e[k + 1]), c = sample(e[k + 2]), d = sample(e[k + 3]);
    out[k] = adev_sample_scale * a;
    out[k + 1] = adev_sample_scale * b;
    out[k + 2] = adev_sample_scale * c;
    out[k + 3] = adev_sample_scale * d;
  }
  for (; k < len; ++k) out[k] = adev_sample_scale * sample(e[k]);
}

void load_slots(int kind, const AdevEntry* e, int32_t len, double* out) {
  // The kind is fixed per loop, so each loop is a plain conversion.
  if (kind == ADEV_KIND_PPS) {
    load_slots(e, len, out, [](const AdevEntry& s) { return adev_scaled(ADEV_KIND_PPS, s); });
  } else {
    load_slots(e, len, out, [](const AdevEntry& s) { return adev_scaled(ADEV_KIND_OSC, s); });
  }
}

// The samples of one kind as phase in seconds, oldest first, unwrapped from
// the ring so the sums run over a plain array.
struct Phase {
  std::unique_ptr<double[]> x;
  int32_t count = -1;  // -1: not loaded yet
};

// Loads phase.x[0 .. count) from the oldest count samples. Returns count,
// limited to the samples actually held.
int32_t load_phase(int kind, int32_t count, Phase& phase) {
  if (count > adev_state.adev_q_count) count = adev_state.adev_q_count;
  phase.count = count > 0 ? count : 0;
  if (count <= 0) return 0;
  phase.x = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(count));  // every slot is written below
  const int32_t to_end = ADEV_Q_SLOTS - adev_state.adev_q_out;
  const int32_t first = count < to_end ? count : to_end;
  load_slots(kind, adev_q + adev_state.adev_q_out, first, phase.x.get());
  load_slots(kind, adev_q, count - first, phase.x.get() + first);
  return count;
}

// The sum of the squares of terms second differences, d(0) to d(terms - 1).
// Eight partial sums keep the additions from waiting for each other, so the
// loop runs at the speed of the loads (and vectorises). Always inlined, so
// each caller's instruction set is used for it.
template <typename Difference>
[[gnu::always_inline]] inline double sum_of_squares(int64_t terms, Difference d) {
  constexpr int64_t lanes = 8;
  double s[lanes] = {};
  int64_t j = 0;
  for (; j + lanes <= terms; j += lanes) {
#pragma GCC unroll 8
    for (int64_t l = 0; l < lanes; ++l) {
      const double v = d(j + l);
      s[l] += v * v;
    }
  }
  for (; j < terms; ++j) {
    const double v = d(j);
    s[0] += v * v;
  }
  double total = 0;
  for (double v : s) total += v;
  return total;
}

// Overlapping: every i from n while i + n < count.
[[gnu::always_inline]] inline double overlapping_sum_of(const double* x, int64_t count, int64_t n, int64_t& terms) {
  terms = count > 2 * n ? count - 2 * n : 0;
  const double* before = x;
  const double* at = x + n;
  const double* after = x + 2 * n;
  return sum_of_squares(terms, [=](int64_t j) { return adev_second_difference(after[j], at[j], before[j]); });
}

__attribute__((target("avx2")))
double overlapping_sum_avx2(const double* x, int64_t count, int64_t n, int64_t& terms) {
  return overlapping_sum_of(x, count, n, terms);
}

double overlapping_sum_plain(const double* x, int64_t count, int64_t n, int64_t& terms) {
  return overlapping_sum_of(x, count, n, terms);
}

// The AVX2 build of the sum where the processor has it, chosen at each call
// (a few a table). A plain check instead of target_clones: its resolver runs
// while the program is loaded, before a ThreadSanitizer runtime is ready.
double overlapping_sum(const double* x, int64_t count, int64_t n, int64_t& terms) {
  __builtin_cpu_init();  // once the program runs, a check of a flag it has set
  return __builtin_cpu_supports("avx2") ? overlapping_sum_avx2(x, count, n, terms)
                                        : overlapping_sum_plain(x, count, n, terms);
}

// Non-overlapping: i = n, 2n, ... while i + n < count.
double stepped_sum(const double* x, int64_t count, int64_t n, int64_t& terms) {
  if (n == 1) return overlapping_sum(x, count, n, terms);
  terms = count > 2 * n ? (count - 1) / n - 1 : 0;
  return sum_of_squares(terms, [=](int64_t k) {
    const int64_t i = (k + 1) * n;
    return adev_second_difference(x[i + n], x[i], x[i - n]);
  });
}

double deviation_of_sum(double s, int64_t m, int32_t n, int32_t& terms) {
  terms = static_cast<int32_t>(m);
  if (m <= 0) return 0;
  return std::sqrt(s / (2.0 * static_cast<double>(m))) / n;
}

double deviation_of_phase(const double* phase, int32_t count, int32_t n, int type, int32_t& terms) {
  terms = 0;
  if (n <= 0) return 0;  // also keeps the stepped sum from standing still
  int64_t m = 0;
  const double s = type == ADEV_TYPE_OADEV ? overlapping_sum(phase, count, n, m) : stepped_sum(phase, count, n, m);
  return deviation_of_sum(s, m, n, terms);
}

// A row's deviation over every sample held. OADEV comes from the block
// sums; the phase is loaded (once a fill) only when a row needs the full sum.
double deviation_of_ring(int kind, int32_t n, int type, Phase& phase, int32_t& terms) {
  double s = 0;
  int64_t m = 0;
  if (type == ADEV_TYPE_OADEV && adev_blocks_sum(kind, n, s, m)) return deviation_of_sum(s, m, n, terms);
  const int32_t count = phase.count < 0 ? load_phase(kind, adev_state.adev_q_count, phase) : phase.count;
  return deviation_of_phase(phase.x.get(), count, n, type, terms);
}

struct ScaleRow {
  int max_d;  // plot_height / 30 up to this
  float top, bottom;
};

// The curve's vertical scale: the taller the plot, the more decades.
constexpr ScaleRow scale_rows[] = {
    {6, 1e-9f, 1e-12f},
    {8, 1e-8f, 1e-12f},
    {10, 1e-8f, 1e-13f},
    {INT32_MAX, 1e-8f, 1e-14f},
};

void set_graph_scale(AdevTable& table) {
  const int d = screen_layout.plot_height / 30;
  for (const ScaleRow& r : scale_rows) {
    if (d <= r.max_d) {
      table.top = r.top;
      table.bottom = r.bottom;
      return;
    }
  }
}

// Runs the full redraw when a table grows beyond the rows shown so far:
// it clears the curves of the shorter tables drawn before.
void note_rows(int rows) {
  if (rows <= adev_state.adev_max_rows) return;
  redraw_plot();
  adev_state.adev_max_rows = rows;
}

// One table's refresh: fills it (the status snapshot reads it) and draws it,
// or the live statistics of its source in the kind chosen instead.
void refresh_table(AdevTable& table, int kind, int type, int first_row, uint8_t colour) {
  const int rows = adev_fill_table(kind, type, table);
  if (adev_mode.adev_live_kind >= 0 && adev_mode.adev_live_kind < stab_kind_count && !adev_mode.adev_from_file) {
    LiveTableView view;
    view.source = kind == ADEV_KIND_PPS ? 0 : 1;
    view.kind = static_cast<StabKind>(adev_mode.adev_live_kind);
    view.readings = live_run.readings;
    view.rows = &live_stability_table(view.source, view.kind);
    view.top = table.top;
    view.bottom = table.bottom;
    note_rows(static_cast<int>(view.rows->size()));
    adev_show_live_table(view, first_row, colour);
    return;
  }
  note_rows(rows);
  adev_show_table(table, first_row, colour);
}

// Counts one report toward a table's refresh: true on every tenth.
bool count_toward(uint8_t& reports) {
  if (++reports < ADEV_REFRESH_REPORTS) return false;
  reports = 0;
  return true;
}

}  // namespace

void adev_add_sample() {
  AdevEntry& e = adev_q[adev_state.adev_q_in];
  e.pps = rcvr_status.pps_offset;
  e.osc = rcvr_status.osc_offset;
  if (++adev_state.adev_q_in >= ADEV_Q_SLOTS) adev_state.adev_q_in = 0;
  if (adev_state.adev_q_in == adev_state.adev_q_out) {
    ++adev_state.adev_q_out;  // full: the oldest sample goes
  } else {
    ++adev_state.adev_q_count;
  }
  if (adev_state.adev_q_out >= ADEV_Q_SLOTS) adev_state.adev_q_out = 0;
  adev_blocks_add();
}

double adev_get_sample(int kind, int32_t k) {
  int32_t slot = adev_state.adev_q_out + k;
  if (slot >= ADEV_Q_SLOTS) slot -= ADEV_Q_SLOTS;
  return adev_scaled(kind, adev_q[slot]);
}

double adev_compute(int32_t n_samples, int kind, int32_t n, int type, int32_t& terms) {
  Phase phase;
  const int32_t count = load_phase(kind, n_samples, phase);
  return deviation_of_phase(phase.x.get(), count, n, type, terms);
}

int32_t adev_next_tau(int32_t n) {
  int32_t decade = 1;
  int32_t m = n;
  while (m >= 10) {
    m /= 10;
    decade *= 10;
  }
  return (m == 2 ? 5 : 2 * m) * decade;
}

int adev_fill_table(int kind, int type, AdevTable& table) {
  table.kind = kind;
  table.type = type;
  table.rows = 0;
  Phase phase;
  int32_t n = 1;
  while (table.rows < ADEV_MAX_TABLE_ROWS) {
    int32_t terms = 0;
    const double v = deviation_of_ring(kind, n, type, phase, terms) / adev_mode.adev_period;
    if (terms < ADEV_MIN_TERMS) break;
    AdevRow& row = table.row[table.rows++];
    row.tau = n * adev_mode.adev_period;
    row.value = static_cast<float>(v);
    row.terms = terms;
    n = adev_next_tau(n);
  }
  set_graph_scale(table);
  return table.rows;
}

bool adev_count_report() {
  adev_state.pps_due |= count_toward(adev_state.adev_pps_refresh);
  adev_state.osc_due |= count_toward(adev_state.adev_osc_refresh);
  return adev_state.pps_due || adev_state.osc_due;
}

void adev_refresh_due() {
  if (adev_state.pps_due) refresh_table(adev_state.pps_adev_table, ADEV_KIND_PPS, adev_mode.adev_type, 0, LIGHT_BLUE);
  // From a file both tables show the same series, the lower one in the other type.
  if (adev_state.osc_due && adev_mode.adev_from_file)
    refresh_table(adev_state.osc_adev_table, ADEV_KIND_PPS, 1 - adev_mode.adev_type, 14, BROWN);
  else if (adev_state.osc_due)
    refresh_table(adev_state.osc_adev_table, ADEV_KIND_OSC, adev_mode.adev_type, 14, BROWN);
  adev_state.pps_due = adev_state.osc_due = false;
}

void adev_update() {
  if (adev_count_report()) adev_refresh_due();
}

void adev_step_live_kind() {
  adev_mode.adev_live_kind = adev_mode.adev_live_kind + 1 < stab_kind_count ? adev_mode.adev_live_kind + 1 : -1;
  // The new tables are drawn at once, over a clean place.
  adev_state.adev_max_rows = 0;
  adev_blank_table(0);
  adev_blank_table(14);
  redraw_plot();  // the old kind's curves go, also where the new tables have no rows yet
  adev_state.pps_due = adev_state.osc_due = true;
  adev_refresh_due();
}

}  // namespace vdoc
