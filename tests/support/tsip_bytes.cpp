/*
 * Builds packets for tests field by field and reads the test data files. The Payload methods
 * append and return the same payload, so calls chain in wire order; frame then adds the id, the
 * escapes and the closing bytes. Captures are read through data_path, which checks that the file
 * is there.
 */
#include "support/tsip_bytes.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vdoc::test {

namespace {
template <typename T>
void put_big_endian(Bytes& out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  // Copying the bytes backwards turns 0x1234, held as 34 12, into 12 34, and does the same for
  // float and double.
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(b[sizeof(T) - 1 - i]);  // host is little-endian
}
}  // namespace

Payload& Payload::u8(uint8_t v) { bytes.push_back(v); return *this; }
Payload& Payload::u16(uint16_t v) { put_big_endian(bytes, v); return *this; }
Payload& Payload::u32(uint32_t v) { put_big_endian(bytes, v); return *this; }
Payload& Payload::single(float v) { put_big_endian(bytes, v); return *this; }
Payload& Payload::dbl(double v) { put_big_endian(bytes, v); return *this; }
Payload& Payload::raw(std::initializer_list<uint8_t> v) { bytes.insert(bytes.end(), v); return *this; }

// Payload AB 10 with id 8F becomes 10 8F AB 10 10 10 03. Without the doubling, a 0x10 in the data
// would read as the start of a control pair.
Bytes frame(uint8_t id, const Bytes& payload) {
  Bytes out{0x10, id};
  if (id == 0x10) out.push_back(0x10);
  for (uint8_t b : payload) {
    out.push_back(b);
    if (b == 0x10) out.push_back(0x10);
  }
  out.push_back(0x10);
  out.push_back(0x03);
  return out;
}

Bytes frame(uint8_t id, const Payload& payload) { return frame(id, payload.bytes); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
  const Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

std::string data_path(const std::string& name) {
  const std::string path = std::string(VDOC_DATA_DIR) + "/" + name;
  // read_file gives an empty result for a missing file, so without this check a test would run on
  // no input.
  if (access(path.c_str(), R_OK) != 0) throw std::runtime_error("test data file missing: " + path);
  return path;
}

std::string capture_path(const std::string& name) { return data_path("captures/" + name); }

Bytes read_capture(const std::string& name) { return read_file(capture_path(name)); }

}  // namespace vdoc::test
