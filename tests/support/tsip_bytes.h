// Building TSIP byte streams for tests: framing, escaping, big-endian fields.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vdoc::test {

using Bytes = std::vector<uint8_t>;

// A packet payload under construction: fields are appended big-endian.
struct Payload {
  Bytes bytes;
  Payload& u8(uint8_t v);
  Payload& u16(uint16_t v);
  Payload& u32(uint32_t v);
  Payload& single(float v);
  Payload& dbl(double v);
  Payload& raw(std::initializer_list<uint8_t> v);
};

// DLE, id, the payload with 0x10 doubled, DLE ETX.
Bytes frame(uint8_t id, const Bytes& payload);
Bytes frame(uint8_t id, const Payload& payload);
Bytes concat(std::initializer_list<Bytes> parts);

// The whole contents of a file (empty when it cannot be read).
Bytes read_file(const std::string& path);
// The same as text.
std::string read_text(const std::string& path);

// The path of a file kept in tests/data ("adev-ref/nbs14-10-freq.txt"). A
// missing file throws an error naming its path, which fails the running test.
std::string data_path(const std::string& name);
// A recording in tests/data/captures, by file name.
std::string capture_path(const std::string& name);
Bytes read_capture(const std::string& name);

}  // namespace vdoc::test
