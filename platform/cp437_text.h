// Code page 437 bytes to and from UTF-8, for the terminal and the window's
// text input.
#pragma once
#include <cstdint>
#include <string>

namespace vdoc {

// Appends the UTF-8 form of the character the byte shows (never a control
// character: the PC's graphic characters 0x01 to 0x1F and 0x7F stay symbols).
void append_cp437_utf8(std::string& out, uint8_t byte);

// The code page 437 byte that shows Unicode character u; -1 when none does.
int cp437_from_unicode(uint32_t u);

// Decodes one UTF-8 character from [*p, end). Returns its length in bytes,
// 0 when the text ends inside the character, and -1 (length 1) for a byte
// that cannot start one; the character goes to u.
int decode_utf8(const char* p, const char* end, uint32_t& u);

}  // namespace vdoc
