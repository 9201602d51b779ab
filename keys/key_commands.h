// What each command key does: the receiver commands that need a second
// press (with the text of their prompt), the display switches that act at
// once, and the filter menu's keys.
#pragma once
#include <cstdint>

#include "keys/choice_text.h"

namespace vdoc {

using KeyAction = void (*)();

struct ConfirmCommand {
  int key;
  ChoiceText prompt;  // first row of the prompt
  KeyAction act;      // null: the key only opens and closes its prompt
  bool to_receiver = true;  // act sends a command to the receiver
};

// Null when the key is not a confirm key.
const ConfirmCommand* find_confirm_command(int key);
// Null when the key is not a display switch.
KeyAction find_idle_action(int key);
// The filter setting a key of the filter menu toggles; null for other keys.
uint8_t* find_menu_filter(int key);
// Sends all four filter settings.
void send_filters();

}  // namespace vdoc
