// Which console a run uses: off-screen for batch runs; otherwise the SDL
// window for graphics, or the terminal for text mode, falling back to the
// terminal when no display can be opened and to off-screen when there is no
// terminal either. Each fallback is said on standard error.
#pragma once

namespace vdoc {

enum ConsoleKind { CONSOLE_OFFSCREEN, CONSOLE_WINDOW, CONSOLE_TERMINAL };

// Opens and installs the console; called once, after the layout is
// computed and before the video mode is set. When it returns
// CONSOLE_TERMINAL the display must run in text mode.
ConsoleKind open_console(bool batch, bool text_mode);

}  // namespace vdoc
