// Key codes as the PC keyboard service gives them: a character key is its
// code (1 to 255), a cursor or function key 256 plus its scan code. Named
// here for the presenters that turn window and terminal keys into them.
#pragma once

namespace vdoc::pc_key {

constexpr int EXTENDED = 256;
constexpr int ESCAPE = 27;
constexpr int ENTER = 13;
constexpr int BACKSPACE = 8;
constexpr int TAB = 9;
constexpr int F1 = EXTENDED + 0x3B;   // F1 to F10 follow in order
constexpr int HOME = EXTENDED + 0x47;
constexpr int UP = EXTENDED + 0x48;
constexpr int PG_UP = EXTENDED + 0x49;
constexpr int LEFT = EXTENDED + 0x4B;
constexpr int CENTER = EXTENDED + 0x4C;  // keypad 5 without Num Lock
constexpr int RIGHT = EXTENDED + 0x4D;
constexpr int END = EXTENDED + 0x4F;
constexpr int DOWN = EXTENDED + 0x50;
constexpr int PG_DN = EXTENDED + 0x51;
constexpr int INSERT = EXTENDED + 0x52;
constexpr int DELETE = EXTENDED + 0x53;
constexpr int CTRL_LEFT = EXTENDED + 0x73;
constexpr int CTRL_RIGHT = EXTENDED + 0x74;
constexpr int CTRL_END = EXTENDED + 0x75;
constexpr int CTRL_PG_DN = EXTENDED + 0x76;
constexpr int CTRL_HOME = EXTENDED + 0x77;
constexpr int CTRL_PG_UP = EXTENDED + 0x84;
constexpr int F11 = EXTENDED + 0x85;
constexpr int F12 = EXTENDED + 0x86;
constexpr int SHIFT_TAB = EXTENDED + 0x0F;

}  // namespace vdoc::pc_key
