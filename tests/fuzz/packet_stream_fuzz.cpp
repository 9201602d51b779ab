// Arbitrary bytes from the receiver through the packet reader, the
// dispatcher and every decoder, with the screen model and the log live.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "adev/adev_q.h"
#include "core/main_loop.h"
#include "core/options.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "display/video.h"
#include "log/log.h"
#include "screen/layout.h"
#include "serial/com.h"
#include "tsip/reader.h"

using namespace vdoc;

namespace {

void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string dir = std::filesystem::temp_directory_path().string() + "/vdoc-fuzz-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::freopen("/dev/null", "w", stdout);  // start-up and bell chatter
}

// What start-up sets before the main loop, on the reset state.
void prepare() {
  options.batch = true;
  compute_layout();
  fill_blank_line();
  init_queues();
  set_display_mode(screen_layout.graphics_mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_once();
  // Each input starts from the start state, so what it does never depends
  // on the inputs before it; a fresh log also keeps the file small.
  reset_program_state();
  std::remove("RIZED.LOG");
  prepare();
  log_open();

  if (size >= COM_Q_SIZE) size = COM_Q_SIZE - 1;  // the ring holds the whole input
  for (size_t i = 0; i < size; ++i) serial_state.com_q[i] = data[i];
  serial_state.com_q_in = static_cast<int16_t>(size);
  serial_state.com_input_ended = true;
  main_loop();
  return 0;
}
