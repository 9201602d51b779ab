#include "tsip/writer.h"

#include <bit>
#include <cstddef>

#include "codec/tsip_framer.h"
#include "serial/com.h"

namespace vdoc {

namespace {

// The command being written, before framing. The longest command
// (set_pps_config) has 27 payload bytes; a longer one is cut at the
// buffer's end, which no command reaches.
uint8_t command_id = 0;
uint8_t payload[64];
size_t payload_len = 0;

void put(uint8_t b) {
  if (payload_len < sizeof payload) payload[payload_len++] = b;
}

// Sends the n low bytes of v, most significant first.
void put_field(uint64_t v, int n) {
  for (int shift = 8 * (n - 1); shift >= 0; shift -= 8) put(static_cast<uint8_t>(v >> shift));
}

}  // namespace

void packet_begin(uint8_t id) {
  command_id = id;
  payload_len = 0;
}

void send_escaped_byte(uint8_t b) { put(b); }

void send_u16(uint16_t v) { put_field(v, 2); }
void send_u32(uint32_t v) { put_field(v, 4); }
void send_single(float v) { put_field(std::bit_cast<uint32_t>(v), 4); }
void send_double(double v) { put_field(std::bit_cast<uint64_t>(v), 8); }

void reset_packet_writer() { payload_len = 0; }

void packet_finish() {
  // Framed whole and sent with one write: every payload byte doubled at
  // most, plus the identifier and the four framing bytes.
  uint8_t line[2 * sizeof payload + 6];
  size_t n = 0;
  tsip::frame_each(command_id, {payload, payload_len}, [&](uint8_t b) { line[n++] = b; });
  com_send_bytes(line, n);
  payload_len = 0;
}

}  // namespace vdoc
