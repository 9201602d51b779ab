// Feeding report packets through the main loop and reading the panels back.
#pragma once
#include <initializer_list>
#include <string>

#include "support/screen_text.h"
#include "support/tsip_bytes.h"

namespace vdoc::test {

// Runs the packets through the main loop (prepare_program has run), after
// the packet end that start-up synchronisation discards.
void feed(std::initializer_list<Bytes> packets);

// A 0x8F report: the sub-code, then the payload.
Bytes report_8f(uint8_t sub_code, const Payload& rest = Payload());


}  // namespace vdoc::test
