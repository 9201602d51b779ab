// Key codes as the PC keyboard service gives them: a character key is its
// code (1 to 255), a cursor or function key 256 plus its scan code.
#pragma once

namespace vdoc {

constexpr int KEY_EXTENDED = 256;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_ENTER = 13;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_F1 = KEY_EXTENDED + 0x3B;   // F1 to F10 follow in order
constexpr int KEY_HOME = KEY_EXTENDED + 0x47;
constexpr int KEY_UP = KEY_EXTENDED + 0x48;
constexpr int KEY_PG_UP = KEY_EXTENDED + 0x49;
constexpr int KEY_LEFT = KEY_EXTENDED + 0x4B;
constexpr int KEY_CENTER = KEY_EXTENDED + 0x4C;  // keypad 5 without Num Lock
constexpr int KEY_RIGHT = KEY_EXTENDED + 0x4D;
constexpr int KEY_END = KEY_EXTENDED + 0x4F;
constexpr int KEY_DOWN = KEY_EXTENDED + 0x50;
constexpr int KEY_PG_DN = KEY_EXTENDED + 0x51;
constexpr int KEY_INSERT = KEY_EXTENDED + 0x52;
constexpr int KEY_DELETE = KEY_EXTENDED + 0x53;
constexpr int KEY_CTRL_LEFT = KEY_EXTENDED + 0x73;
constexpr int KEY_CTRL_RIGHT = KEY_EXTENDED + 0x74;
constexpr int KEY_CTRL_END = KEY_EXTENDED + 0x75;
constexpr int KEY_CTRL_PG_DN = KEY_EXTENDED + 0x76;
constexpr int KEY_CTRL_HOME = KEY_EXTENDED + 0x77;
constexpr int KEY_CTRL_PG_UP = KEY_EXTENDED + 0x84;
constexpr int KEY_F11 = KEY_EXTENDED + 0x85;
constexpr int KEY_F12 = KEY_EXTENDED + 0x86;
constexpr int KEY_SHIFT_TAB = KEY_EXTENDED + 0x0F;

}  // namespace vdoc
