// ADEV samples (the newest 22000) and the Allan deviation computed from them.
#pragma once
#include <cstdint>

namespace vdoc {

struct AdevEntry {
  float osc;  // oscillator offset, ppb
  float pps;  // PPS offset, ns
};
static_assert(sizeof(AdevEntry) == 8);

constexpr int ADEV_Q_SLOTS = 22001;   // usable ring slots
constexpr int ADEV_Q_ALLOC = 22002;

constexpr int ADEV_KIND_OSC = 0;
constexpr int ADEV_KIND_PPS = 1;
constexpr int ADEV_TYPE_ADEV = 0;
constexpr int ADEV_TYPE_OADEV = 1;
constexpr int ADEV_MAX_TABLE_ROWS = 20;

struct AdevRow {
  int32_t tau;    // s
  float value;    // deviation
  int32_t terms;
};

struct AdevTable {
  int kind = ADEV_KIND_PPS;
  int type = ADEV_TYPE_OADEV;
  int rows = 0;
  AdevRow row[ADEV_MAX_TABLE_ROWS] = {};
  double bottom = 0, top = 0;  // graph scale
};

extern AdevEntry* adev_q;
extern int32_t adev_q_in;
extern int32_t adev_q_out;
extern int32_t adev_q_count;

extern AdevTable pps_adev_table;
extern AdevTable osc_adev_table;
extern int32_t adev_period;   // s per sample
extern int adev_type;         // type shown on screen, toggled by key a
extern uint16_t adev_tick;
extern int adev_max_rows;
extern uint8_t adev_pps_refresh;  // reports since the last refresh of each table
extern uint8_t adev_osc_refresh;

void adev_add_sample();
float adev_get_sample(int kind, int32_t k);
double adev_compute(int32_t n_samples, int kind, int32_t n, int type, int32_t& terms);
int32_t adev_next_tau(int32_t n);
int adev_fill_table(int kind, int type, AdevTable& table);
void adev_update();

}  // namespace vdoc
