#include "platform/console_choice.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/events.h"
#include "platform/sdl_console.h"
#include "platform/terminal_console.h"

namespace vdoc {

namespace {

bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

ConsoleKind open_console(bool batch, bool text_mode) {
  set_console(nullptr);
  if (batch) return CONSOLE_OFFSCREEN;
  std::string why;
  if (!text_mode) {
    // Without a named display SDL could take over the machine's own screen
    // (KMS), far from the user of a remote shell: not tried.
    static SdlConsole window;
    if (!display_named()) {
      why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else if (window.open(why)) {
      set_console(&window);
      return CONSOLE_WINDOW;
    }
    event_line("no display could be opened (%s): text mode in the terminal", why.c_str());
  }
  static TerminalConsole terminal;
  if (terminal.open(why)) {
    set_console(&terminal);
    return CONSOLE_TERMINAL;
  }
  event_line("no terminal (%s): running without a display", why.c_str());
  return CONSOLE_OFFSCREEN;
}

}  // namespace vdoc
