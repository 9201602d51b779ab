#include "support/report_stream.h"

#include "display/video.h"
#include "support/harness.h"
#include "tsip/reader.h"

namespace vdoc::test {

void feed(std::initializer_list<Bytes> packets) {
  tsip_state.pkt_flags = 0;  // as after the packet start that a live line would bring next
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

}  // namespace vdoc::test
