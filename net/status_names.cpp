/*
 * Finds a code's name by linear search, the first match winning, or builds one from its two hex
 * digits.
 */
#include "net/status_names.h"

#include <cstdio>

namespace vdoc {

std::string code_name(std::span<const CodeLabel> labels, uint8_t code) {
  for (const CodeLabel& l : labels)
    if (l.code == code) return l.name;
  char text[16];
  std::snprintf(text, sizeof text, "code_%02x", code);
  return text;
}

}  // namespace vdoc
