// Placeholder: the ring and the tables' storage; the computation comes later.
#include "adev/adev_q.h"

namespace vdoc {

AdevEntry* adev_q = nullptr;
int32_t adev_q_in = 0;
int32_t adev_q_out = 0;
int32_t adev_q_count = 0;

AdevTable pps_adev_table;
AdevTable osc_adev_table;
int32_t adev_period = 1;
int adev_type = ADEV_TYPE_OADEV;
uint16_t adev_tick = 0;
int adev_max_rows = 0;
uint8_t adev_pps_refresh = 0;
uint8_t adev_osc_refresh = 0;

void adev_add_sample() {}
float adev_get_sample(int, int32_t) { return 0; }
double adev_compute(int32_t, int, int32_t, int, int32_t& terms) {
  terms = 0;
  return 0;
}
int32_t adev_next_tau(int32_t n) { return n * 2; }
int adev_fill_table(int kind, int type, AdevTable& table) {
  table.kind = kind;
  table.type = type;
  table.rows = 0;
  return 0;
}
void adev_update() {}

}  // namespace vdoc
