// Single-key commands with confirmation prompts, the filter menu and scrolling.
#pragma once
#include <cstdint>

#include "state/keys_state.h"
#include "state/pending_key.h"

namespace vdoc {

constexpr int KEY_ESCAPE = 27;
constexpr int KEY_HOME = 327, KEY_PG_UP = 329, KEY_LEFT = 331, KEY_RIGHT = 333, KEY_END = 335, KEY_PG_DN = 337;

int get_key();
// Returns 1 when the operator asked to leave the program.
int do_key();
int confirm_key(int k);
// Takes the prompt, menu, help screen or page away and gives the plot area back.
void close_prompt();

}  // namespace vdoc
