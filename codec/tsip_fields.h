// TSIP payload fields: big-endian on the line whatever the host, integers
// assembled by shifts and floating-point values by bit copies.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vdoc::tsip {

// Reads fields in order from a payload. A read past the end gives 0 and
// marks the reader short, so a decoder reads its fields first and then asks
// whether the packet held them (and nothing more).
struct FieldReader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool short_read = false;  // a field ran past the end of the payload

  explicit FieldReader(std::span<const uint8_t> b) : bytes(b) {}

  size_t left() const { return at <= bytes.size() ? bytes.size() - at : 0; }
  // Every field read was there and none is left over.
  bool exact() const { return !short_read && at == bytes.size(); }

  uint64_t unsigned_field(size_t n) {
    if (left() < n) {
      short_read = true;
      at = bytes.size();
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | bytes[at + i];
    at += n;
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(unsigned_field(1)); }
  uint16_t u16() { return static_cast<uint16_t>(unsigned_field(2)); }
  uint32_t u32() { return static_cast<uint32_t>(unsigned_field(4)); }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  float f32() { return std::bit_cast<float>(u32()); }
  double f64() { return std::bit_cast<double>(unsigned_field(8)); }
  void skip(size_t n) {
    if (left() < n) {
      short_read = true;
      at = bytes.size();
    } else {
      at += n;
    }
  }
};

// Appends fields in order to a payload.
inline void put_unsigned(std::vector<uint8_t>& out, uint64_t v, int n) {
  for (int shift = 8 * (n - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
inline void put_u8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void put_u16(std::vector<uint8_t>& out, uint16_t v) { put_unsigned(out, v, 2); }
inline void put_u32(std::vector<uint8_t>& out, uint32_t v) { put_unsigned(out, v, 4); }
inline void put_f32(std::vector<uint8_t>& out, float v) { put_unsigned(out, std::bit_cast<uint32_t>(v), 4); }
inline void put_f64(std::vector<uint8_t>& out, double v) { put_unsigned(out, std::bit_cast<uint64_t>(v), 8); }

}  // namespace vdoc::tsip
