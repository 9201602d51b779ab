// Placeholder: until these reports are decoded they are skipped to their end.
#include "core/main_loop.h"
#include "reports/decoders.h"
#include "reports/position.h"

namespace vdoc {

uint8_t pv_filter = 1;
uint8_t static_filter = 1;
uint8_t alt_filter = 1;
uint8_t kalman_filter = 0;

void draw_position() {}
void draw_filter_panel() {}

void decode_io_options() { skip_packet(); }
void decode_velocity_fix() { skip_packet(); }
void decode_filter_config() { skip_packet(); }
void decode_xyz_fix() { skip_packet(); }
void decode_lla_fix() { skip_packet(); }

}  // namespace vdoc
