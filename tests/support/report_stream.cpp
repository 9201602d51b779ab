#include "support/report_stream.h"

#include "screen/video.h"
#include "support/harness.h"
#include "tsip/reader.h"

namespace vdoc::test {

void feed(std::initializer_list<Bytes> packets) {
  pkt_flags = 0;  // as after the packet start that a live line would bring next
  Bytes input{0x10, 0x03};
  for (const Bytes& p : packets) input.insert(input.end(), p.begin(), p.end());
  run_main_loop(input);
}

Bytes report_8f(uint8_t sub_code, const Payload& rest) {
  Payload p;
  p.u8(sub_code);
  p.bytes.insert(p.bytes.end(), rest.bytes.begin(), rest.bytes.end());
  return frame(0x8F, p);
}

std::string text_at(int row, int col, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>(cell_at(0, row, col + i).glyph);
  return s;
}

bool colour_run(int row, int col, int len, uint8_t colour) {
  for (int i = 0; i < len; ++i)
    if (cell_at(0, row, col + i).colour != colour) return false;
  return true;
}

}  // namespace vdoc::test
