#include "keys/adev_page_key.h"

#include "adev/adev_page.h"
#include "adev/adev_q.h"
#include "display/video.h"
#include "keys/keys.h"
#include "state/run_switches.h"
#include "state/options.h"

namespace vdoc {

namespace {

bool is_page_key(int k) { return k == ADEV_PAGE_KEY || k == ADEV_PAGE_KEY - 32; }

}  // namespace

bool adev_page_key(int k) {
  if (run_switches.text_mode == 0) return false;  // beside the graph the tables step by themselves
  if (pending_key == 0) {
    if (!is_page_key(k)) return false;
    adev_step_live_kind();
    pending_key = ADEV_PAGE_KEY;
    set_write_page(1);
    clear_screen_text();
    set_write_page(0);
    draw_adev_page();
    return true;
  }
  if (pending_key != ADEV_PAGE_KEY) return false;
  if (is_page_key(k)) {
    adev_step_live_kind();
    draw_adev_page();
    return true;
  }
  if (k >= 256) return false;  // scrolls the graph and closes the page
  close_prompt();              // any other key closes the page without acting
  return true;
}

}  // namespace vdoc
