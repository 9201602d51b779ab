/*
 * Converts single characters between code page 437 and UTF-8 through the table cp437_unicode. Its
 * entries are 16 bits wide, so encoding needs at most three bytes, while decoding also takes four.
 */
#include "platform/cp437_text.h"

#include "display/cp437.h"

namespace vdoc {

void append_cp437_utf8(std::string& out, uint8_t byte) {
  const uint16_t u = cp437_unicode[byte];
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | u >> 6);
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    // For example 0x2588 becomes E2 96 88.
    out += static_cast<char>(0xE0 | u >> 12);
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

int cp437_from_unicode(uint32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
  for (int b = 0x80; b < 256; ++b)
    if (cp437_unicode[b] == u) return b;
  return -1;
}

// Needs p < end, as the first byte is read unchecked. u holds partial bits after a 0.
int decode_utf8(const char* p, const char* end, uint32_t& u) {
  const uint8_t lead = static_cast<uint8_t>(*p);
  int len;
  if (lead < 0x80) {
    u = lead;
    // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads begin at 0xC2.
    return 1;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    len = 2;
    u = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    len = 3;
    u = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    len = 4;
    u = lead & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    if (p + i >= end) return 0;
    const uint8_t b = static_cast<uint8_t>(p[i]);
    if ((b & 0xC0) != 0x80) return -1;
    u = u << 6 | (b & 0x3F);
  }
  return len;
}

}  // namespace vdoc
