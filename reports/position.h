// The position panel and the receiver's filter settings.
#pragma once
#include <cstdint>

namespace vdoc {

extern uint8_t pv_filter;
extern uint8_t static_filter;
extern uint8_t alt_filter;
extern uint8_t kalman_filter;

void draw_position();
void draw_filter_panel();

}  // namespace vdoc
