// Feeding report packets through the main loop and reading the panels back.
#pragma once
#include <initializer_list>
#include <string>

#include "support/tsip_bytes.h"

namespace vdoc::test {

// Runs the packets through the main loop (prepare_program has run), after
// the packet end that start-up synchronisation discards.
void feed(std::initializer_list<Bytes> packets);

// A 0x8F report: the sub-code, then the payload.
Bytes report_8f(uint8_t sub_code, const Payload& rest = Payload());

// The glyphs of len cells of page 0 from (row, col).
std::string text_at(int row, int col, int len);

// True when each of the len cells of page 0 from (row, col) has the colour.
bool colour_run(int row, int col, int len, uint8_t colour);

}  // namespace vdoc::test
