#include "keys/keys.h"

#include <cstdio>

#include "display/video.h"
#include "keys/adev_page_key.h"
#include "keys/command_events.h"
#include "keys/help.h"
#include "keys/key_commands.h"
#include "keys/osc_form.h"
#include "platform/console.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr uint8_t PROMPT_COLOUR = LIGHT_RED;
constexpr int HELP_KEY = '?';
constexpr int FILTER_MENU_KEY = 'f';
constexpr int INERT_KEY = '1';  // has no command, and does not call up the help
constexpr int SCROLL_STEP = 60;  // plot entries per LEFT or RIGHT

bool text_mode() { return run_switches.text_mode != 0; }

void draw_prompt(int k) {
  int row = 0, col = 0;
  if (text_mode()) {
    // The prompt has a display page of its own.
    set_display_page(1);
    set_write_page(1);
    clear_screen_text();
  } else {
    row = screen_layout.plot_top / screen_layout.char_height;
    col = screen_layout.plot_left / screen_layout.char_width;
  }
  const ConfirmCommand* c = find_confirm_command(k);
  if (const char* description = c ? c->prompt.pick() : nullptr) draw_text(row, col, PROMPT_COLOUR, description);
  if (k != FILTER_MENU_KEY) {
    char line[48];
    std::snprintf(line, sizeof line, "Press '%c' again if you are sure...", k);
    draw_text(row + 2, col, PROMPT_COLOUR, line);
  }
  draw_text(row + 3, col, PROMPT_COLOUR, "Press any other key to ignore...");
  if (text_mode()) set_write_page(0);
}

struct ScrollKey {
  int key;
  int32_t (*target)();  // the plot position the key scrolls to
};

const ScrollKey scroll_keys[] = {
    {KEY_HOME, [] { return int32_t{0}; }},
    {KEY_PG_UP, [] { return plot.plot_scroll_pos - screen_layout.plot_width; }},
    {KEY_PG_DN, [] { return plot.plot_scroll_pos + screen_layout.plot_width; }},
    {KEY_LEFT, [] { return plot.plot_scroll_pos + SCROLL_STEP; }},
    {KEY_RIGHT, [] { return plot.plot_scroll_pos - SCROLL_STEP; }},
};

void scroll(int k) {
  for (const ScrollKey& s : scroll_keys)
    if (s.key == k) return plot_scroll_to(s.target());
  plot_live();  // END and every other extended key
}

}  // namespace

void close_prompt() {
  pending_key = 0;
  if (text_mode()) set_display_page(0);
  redraw_plot();
}

int get_key() {
  const int k = console().read_key();
  // A keyboard that sends an extended key as 0 and then its scan code.
  if (k == 0) return 256 + console().read_key();
  return k;
}

int confirm_key(int k) {
  if (k == pending_key) {
    console().bell();
    close_prompt();
    return k;
  }
  if (pending_key != 0) {
    // Another prompt, the menu or the help shows: this press only closes it.
    close_prompt();
    return 0;
  }
  pending_key = static_cast<int16_t>(k);
  clear_plot_text();
  if (k == HELP_KEY)
    show_help();
  else
    draw_prompt(k);
  return 0;
}

int do_key() {
  int k = get_key();
  if (osc_page_key(k) || adev_page_key(k)) return 0;
  if (k >= 256) {
    scroll(k);
  } else {
    if (k >= 'A' && k <= 'Z') k += 32;
    uint8_t* filter = pending_key == FILTER_MENU_KEY ? find_menu_filter(k) : nullptr;
    if (k == KEY_ESCAPE) {
      if (plot.plot_scrolled)
        plot_live();
      else if (pending_key == 0)
        return 1;
    } else if (filter) {
      *filter = *filter ? 0 : 1;
      send_filters();
      note_filter_toggle(k, *filter != 0);
    } else if (const KeyAction act = find_idle_action(k)) {
      if (pending_key == 0) act();
    } else if (k != INERT_KEY) {
      // A receiver command acts on its second press; a key without a
      // command calls up the help screen.
      const ConfirmCommand* c = find_confirm_command(k);
      const int key = c ? k : HELP_KEY;
      if (confirm_key(key) != key) return 0;
      if (c && c->act) {
        const char* prompt = c->prompt.pick();  // what it does, told before it changes the settings
        c->act();
        if (c->to_receiver) note_operator_command(k, command_text(prompt));
      }
    }
  }
  if (pending_key != 0) close_prompt();
  return 0;
}

}  // namespace vdoc
