/*
 * Feeds bytes to the program through a memory device and the receive ring, which either main_loop
 * or take_received empties. prepare_program comes first, as it allocates the queues.
 */
#include "support/harness.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/main_loop.h"
#include "core/options.h"
#include "core/startup.h"
#include "display/video.h"
#include "screen/layout.h"
#include "serial/com.h"

namespace vdoc::test {

void prepare_program() {
  compute_layout();
  fill_blank_line();
  init_queues();
  set_display_mode(options.text_mode ? TEXT_VIDEO_MODE : screen_layout.graphics_mode);
}

MemoryDevice* attach_bytes(const Bytes& input, bool ends) {
  auto device = std::make_unique<MemoryDevice>(input, ends);
  MemoryDevice* raw = device.get();
  com_attach(std::move(device));
  std::string error;
  com_find(error);
  com_open();
  return raw;
}

Bytes take_received(size_t n) {
  Bytes got;
  got.reserve(n);
  while (got.size() < n) {
    const uint8_t* data;
    const int run = com_q_run(&data);
    if (run == 0) {
      // Bytes may arrive between the empty run and the end flag, so the ring is checked once more
      // before giving up.
      if (serial_state.com_input_ended.load() && com_q_empty()) break;
      com_wait_for_activity();
      continue;
    }
    // With n = 10, 8 bytes held and a run of 5, k is 2; the other 3 are not taken.
    const size_t k = std::min(static_cast<size_t>(run), n - got.size());
    got.insert(got.end(), data, data + k);
    com_q_take(static_cast<int>(k));
  }
  return got;
}

Bytes run_main_loop(const Bytes& input) {
  options.batch = true;
  MemoryDevice* device = attach_bytes(input);
  main_loop();
  com_close();
  return device->written();
}

}  // namespace vdoc::test
