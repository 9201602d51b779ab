// ADEV samples (the newest 22000) and the Allan deviation computed from them.
// Both kinds of data are analysed as phase: x = 1e-9 * sample, in seconds for
// PPS data and 1e-7 * the offset in ppb for OSC data.
#pragma once
#include <cstdint>

#include "state/adev_mode.h"
#include "state/adev_state.h"

namespace vdoc {

constexpr int ADEV_MIN_TERMS = 4;     // no table row rests on fewer second differences
constexpr uint8_t ADEV_REFRESH_REPORTS = 10;

// Appends pps_offset and osc_offset of rcvr_status, dropping the oldest
// sample when the ring is full.
void adev_add_sample();
// Sample k (0 = oldest held): PPS in ns, OSC in ppb times 100.
double adev_get_sample(int kind, int32_t k);
// Deviation for a tau of n samples over the oldest n_samples samples;
// terms receives the number of second differences summed (0 gives 0).
double adev_compute(int32_t n_samples, int kind, int32_t n, int type, int32_t& terms);
// Next tau of the 1-2-5 sequence, in samples.
int32_t adev_next_tau(int32_t n);
// Fills the table over every sample held; returns its row count.
int adev_fill_table(int kind, int type, AdevTable& table);
// Once per accepted supplemental report: every tenth call recomputes and
// draws both tables.
void adev_update();
// adev_update in two steps: counting the report (true when a refresh has
// fallen due), and the refresh itself, which may wait until someone looks.
bool adev_count_report();
void adev_refresh_due();
// Key v: the tables show the next kind of the live statistics (ADEV,
// OADEV, ... TIE rms), and after the last the ring's ADEV or OADEV again;
// drawn at once.
void adev_step_live_kind();

}  // namespace vdoc
