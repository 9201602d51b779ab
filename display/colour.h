// The sixteen colours of the PC text palette by name: the panels, the graph
// and the tests name them instead of their numbers.
#pragma once
#include <cstdint>

namespace vdoc {

enum Colour : uint8_t {
  BLACK = 0,
  BLUE = 1,
  GREEN = 2,
  CYAN = 3,
  RED = 4,
  MAGENTA = 5,
  BROWN = 6,
  GREY = 7,  // the normal text colour
  DARK_GREY = 8,
  LIGHT_BLUE = 9,
  LIGHT_GREEN = 10,
  LIGHT_CYAN = 11,
  LIGHT_RED = 12,
  LIGHT_MAGENTA = 13,
  YELLOW = 14,
  WHITE = 15,
};

}  // namespace vdoc
