#include "tsip/reader.h"

#include <cstring>

#include "serial/com.h"
#include "state/options.h"

namespace vdoc {

uint8_t pkt_flags = 0;

void reset_packet_reader() { pkt_flags = 0; }

uint16_t read_code_after_dle() {
  const uint8_t c = com_get_byte();
  if (c == DLE) return DLE;
  if (c == ETX) {
    pkt_flags |= PKT_FLAG_END;
    return PKT_END;
  }
  pkt_flags |= PKT_FLAG_START;
  return static_cast<uint16_t>(PKT_START + c);
}

namespace {

// Reads n codes into out in host byte order: the first code read is the
// most significant byte of the value.
void read_field(uint8_t* out, int n) {
  // A field that lies whole in the ring without a DLE is its n bytes as
  // they are: taken at once. Any DLE goes the way of read_code.
  const uint8_t* run;
  if (com_q_run(&run) >= n) {
    const bool big = host_big_endian;
    int i = 0;
    for (; i < n && run[i] != DLE; ++i) out[big ? i : n - 1 - i] = run[i];
    if (i == n) {
      com_q_take(n);
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    const uint8_t b = static_cast<uint8_t>(read_code());
    out[host_big_endian ? i : n - 1 - i] = b;
  }
}

}  // namespace

uint16_t read_word() {
  uint16_t v;
  read_field(reinterpret_cast<uint8_t*>(&v), 2);
  return v;
}

uint32_t read_long() {
  uint32_t v;
  read_field(reinterpret_cast<uint8_t*>(&v), 4);
  return v;
}

double read_single() {
  float v;
  read_field(reinterpret_cast<uint8_t*>(&v), 4);
  return v;
}

double read_double() {
  double v;
  read_field(reinterpret_cast<uint8_t*>(&v), 8);
  return v;
}

unsigned check_packet_end() {
  if (pkt_flags != 0) ++bad_packet_count;
  const uint8_t saved = pkt_flags;
  if (read_code() == PKT_END) {
    pkt_flags = saved;
    return 0;
  }
  // Codes skipped so far; the first one has been read already.
  unsigned skipped = 1;
  bool found = false;
  while (skipped < 1024 && !found) {
    if (read_code() == PKT_END)
      found = true;
    else
      ++skipped;
  }
  pkt_flags |= PKT_FLAG_SKIP;
  return skipped;
}

}  // namespace vdoc
