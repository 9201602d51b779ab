/*
 * Builds TSIP payloads and packets with the codec's own field writers and framer, and loads test
 * files as bytes or text. A Payload grows by chained calls and is then handed to frame, which adds
 * the id, escaping and end. Captures go through data_path, so a missing one throws instead of
 * reading as empty.
 */
#include "support/tsip_bytes.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "codec/tsip_fields.h"
#include "codec/tsip_framer.h"

namespace vdoc::test {

// Each writer appends and returns the same payload, so the order of the calls in a chain is the
// order of the bytes.
Payload& Payload::u8(uint8_t v) { tsip::put_u8(bytes, v); return *this; }
Payload& Payload::u16(uint16_t v) { tsip::put_u16(bytes, v); return *this; }
Payload& Payload::u32(uint32_t v) { tsip::put_u32(bytes, v); return *this; }
Payload& Payload::single(float v) { tsip::put_f32(bytes, v); return *this; }
Payload& Payload::dbl(double v) { tsip::put_f64(bytes, v); return *this; }
Payload& Payload::raw(std::initializer_list<uint8_t> v) { bytes.insert(bytes.end(), v); return *this; }

Bytes frame(uint8_t id, const Bytes& payload) {
  Bytes out;
  tsip::frame_packet(id, payload, out);
  return out;
}

Bytes frame(uint8_t id, const Payload& payload) { return frame(id, payload.bytes); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A file that cannot be opened yields no characters, so the result is empty and no error is
// raised.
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
  // Checked here because read_file could not tell a missing file from an empty one.
  if (access(path.c_str(), R_OK) != 0) throw std::runtime_error("test data file missing: " + path);
  return path;
}

std::string capture_path(const std::string& name) { return data_path("captures/" + name); }

Bytes read_capture(const std::string& name) { return read_file(capture_path(name)); }

}  // namespace vdoc::test
