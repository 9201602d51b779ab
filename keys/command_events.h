// What the operator did from the keys, for everyone watching: each receiver
// command and each switch of the log is an event line on standard error and
// a "#!" line in the log.
#pragma once

namespace vdoc {

// A receiver command sent on key, what it does in words.
void note_operator_command(int key, const char* what);

// What a command's prompt says it will do, without "This will "; for the
// key without a prompt (e), its own words.
const char* command_text(const char* prompt);

// A filter toggled from the filter menu (f, then key), now on or off.
void note_filter_toggle(int key, bool on);

// The key l: switches logging off, or on, saying so in the log (before it
// closes, after it opens) and on standard error.
void switch_log_by_key();

}  // namespace vdoc
