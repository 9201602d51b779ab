#include "tsip/writer.h"

#include <bit>
#include <cstddef>

#include "codec/tsip_framer.h"
#include "serial/com.h"
#include "state/tsip_state.h"

namespace vdoc {

namespace {

// A command longer than the buffer is cut at its end, which none reaches.
void put(uint8_t b) {
  TsipState& t = tsip_state;
  if (t.command_length < sizeof t.command_payload) t.command_payload[t.command_length++] = b;
}

// Sends the n low bytes of v, most significant first.
void put_field(uint64_t v, int n) {
  for (int shift = 8 * (n - 1); shift >= 0; shift -= 8) put(static_cast<uint8_t>(v >> shift));
}

}  // namespace

void packet_begin(uint8_t id) {
  tsip_state.command_id = id;
  tsip_state.command_length = 0;
}

void send_escaped_byte(uint8_t b) { put(b); }

void send_u16(uint16_t v) { put_field(v, 2); }
void send_u32(uint32_t v) { put_field(v, 4); }
void send_single(float v) { put_field(std::bit_cast<uint32_t>(v), 4); }
void send_double(double v) { put_field(std::bit_cast<uint64_t>(v), 8); }

void packet_finish() {
  // Framed whole and sent with one write: every payload byte doubled at
  // most, plus the identifier and the four framing bytes.
  TsipState& t = tsip_state;
  uint8_t line[2 * sizeof t.command_payload + 6];
  size_t n = 0;
  tsip::frame_each(t.command_id, {t.command_payload, t.command_length}, [&](uint8_t b) { line[n++] = b; });
  com_send_bytes(line, n);
  t.command_length = 0;
}

}  // namespace vdoc
