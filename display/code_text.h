// Constant tables that turn a receiver's code or alarm bits into the text
// (and colour) shown on a panel or written to the log.
#pragma once
#include <cstdint>
#include <span>

#include "display/colour.h"

namespace vdoc {

// One code with its text; colour is unused where the text goes to the log.
struct CodeText {
  uint8_t code;
  const char* text;
  uint8_t colour;
};

// The entry for code, or null when the table has none (the caller then
// formats its fallback text with the code).
inline const CodeText* find_code(std::span<const CodeText> table, uint8_t code) {
  for (const CodeText& e : table)
    if (e.code == code) return &e;
  return nullptr;
}

// The text of one alarm line, chosen by the bits of an alarm word: the first
// text when first_bit is set, else the second when second_bit (0: none) is
// set, else the clear text. mask names the bits the line stands for.
struct AlarmText {
  uint16_t mask;
  uint16_t first_bit;
  const char* first_text;
  uint8_t first_colour;
  uint16_t second_bit;
  const char* second_text;
  uint8_t second_colour;
  const char* clear_text;
  uint8_t clear_colour;
};

inline const char* alarm_text(const AlarmText& a, uint16_t word, uint8_t& colour) {
  if (word & a.first_bit) {
    colour = a.first_colour;
    return a.first_text;
  }
  if (word & a.second_bit) {
    colour = a.second_colour;
    return a.second_text;
  }
  colour = a.clear_colour;
  return a.clear_text;
}

}  // namespace vdoc
