#include "tsip/writer.h"

#include <cstddef>
#include <cstring>

#include "serial/com.h"
#include "state/options.h"

namespace vdoc {

namespace {

constexpr uint8_t DLE_BYTE = 0x10;
constexpr uint8_t ETX_BYTE = 0x03;

// The packet being written. The longest command (set_pps_config with every
// payload byte doubled) takes 38 bytes, so a packet always goes out in one
// write; should a longer one ever come, the buffer is flushed when full and
// the bytes on the line are still the same.
uint8_t packet[64];
size_t packet_len = 0;

void flush() {
  if (packet_len != 0) com_send_bytes(packet, packet_len);
  packet_len = 0;
}

void put_raw(uint8_t b) {
  if (packet_len == sizeof packet) flush();
  packet[packet_len++] = b;
}

// Sends the n bytes of a value in memory, most significant first.
void send_field(const void* value, int n) {
  const uint8_t* bytes = static_cast<const uint8_t*>(value);
  for (int i = 0; i < n; ++i) send_escaped_byte(bytes[host_big_endian ? i : n - 1 - i]);
}

}  // namespace

void packet_begin(uint8_t id) {
  packet_len = 0;
  put_raw(DLE_BYTE);
  send_escaped_byte(id);
}

void send_escaped_byte(uint8_t b) {
  put_raw(b);
  if (b == DLE_BYTE) put_raw(DLE_BYTE);
}

void send_u16(uint16_t v) { send_field(&v, sizeof v); }
void send_u32(uint32_t v) { send_field(&v, sizeof v); }
void send_single(float v) { send_field(&v, sizeof v); }
void send_double(double v) { send_field(&v, sizeof v); }

void reset_packet_writer() { packet_len = 0; }

void packet_finish() {
  put_raw(DLE_BYTE);
  put_raw(ETX_BYTE);
  flush();
}

}  // namespace vdoc
