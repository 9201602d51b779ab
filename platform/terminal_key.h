// One key from the terminal on standard input, before the display is taken
// over (the console messages of start-up).
#pragma once

namespace vdoc {

// Standard input is a terminal, so there is someone to press a key.
bool stdin_is_terminal();

// Waits for one key press on the terminal, unechoed and without Enter, and
// returns its first byte (-1 when standard input ends or fails). The rest of
// a multi-byte key is discarded. Ctrl-C is delivered as SIGINT once the
// terminal is restored.
int wait_terminal_key();

}  // namespace vdoc
