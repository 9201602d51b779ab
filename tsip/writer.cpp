// Placeholder: the writer is filled in with the command set.
#include "tsip/writer.h"

namespace vdoc {

void packet_begin(uint8_t) {}
void send_escaped_byte(uint8_t) {}
void send_u16(uint16_t) {}
void send_u32(uint32_t) {}
void send_single(float) {}
void send_double(double) {}
void packet_finish() {}

}  // namespace vdoc
