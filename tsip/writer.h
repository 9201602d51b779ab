// TSIP packet writer: frames and escapes one command packet.
#pragma once
#include <cstdint>

namespace vdoc {

void packet_begin(uint8_t id);
void send_escaped_byte(uint8_t b);
void send_u16(uint16_t v);
void send_u32(uint32_t v);
void send_single(float v);
void send_double(double v);
void packet_finish();

}  // namespace vdoc
