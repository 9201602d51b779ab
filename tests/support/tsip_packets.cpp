/*
 * Takes TSIP streams apart for checking: complete_packets removes the framing and the be functions
 * read fields from the bodies. A packet is handed out only at its closing 10 03, so one cut off by
 * the stream's end is missing.
 */
#include "support/tsip_packets.h"

#include <cstdio>
#include <cstring>

namespace vdoc::test {

std::vector<Frame> complete_packets(const Bytes& s) {
  std::vector<Frame> out;
  Frame cur;
  bool inside = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 0x10) {
      if (inside) cur.body.push_back(s[i]);
      continue;
    }
    if (i + 1 >= s.size()) break;
    const uint8_t c = s[++i];
    if (c == 0x10) {
      if (inside) cur.body.push_back(0x10);
    } else if (c == 0x03) {
      if (inside) out.push_back(cur);
      inside = false;
    } else {
      cur = Frame{c, {}};
      inside = true;
    }
  }
  return out;
}

// 07 39 gives 1849. at() throws when a field reaches past the payload. Offsets count from the
// sub-code, so the first field after it is at 1.
uint16_t be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1)); }

uint32_t be32(const Bytes& b, size_t at) { return static_cast<uint32_t>(be16(b, at)) << 16 | be16(b, at + 2); }

float be_single(const Bytes& b, size_t at) {
  const uint32_t v = be32(b, at);
  float f;
  // Copies the bit pattern; a cast would convert the number instead.
  std::memcpy(&f, &v, 4);
  return f;
}

double be_double(const Bytes& b, size_t at) {
  const uint64_t v = static_cast<uint64_t>(be32(b, at)) << 32 | be32(b, at + 4);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

std::string frame_name(const Frame& f) {
  char text[16];
  if (f.sub() >= 0)
    std::snprintf(text, sizeof text, "%02X-%02X", f.id, f.sub());
  else
    std::snprintf(text, sizeof text, "%02X", f.id);
  return text;
}

}  // namespace vdoc::test
