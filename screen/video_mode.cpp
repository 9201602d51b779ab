/*
 * Sets the display mode first and then enters or leaves the console; in graphics mode
 * screen_layout must already be filled by compute_layout.
 */
#include "screen/video_mode.h"

#include "display/video.h"
#include "platform/console.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"

namespace vdoc {

void enter_video() {
  set_display_mode(run_switches.text_mode ? TEXT_VIDEO_MODE : screen_layout.graphics_mode);
  console().enter();
}

void leave_video() {
  if (run_switches.text_mode) {
    set_write_page(0);
    set_display_page(0);
  }
  set_display_mode(TEXT_VIDEO_MODE);
  console().leave();
}

}  // namespace vdoc
