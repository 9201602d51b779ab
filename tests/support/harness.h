// Running the program's logic on a byte stream, the way start-up does,
// without a display: the layout, the queues and a memory serial device.
#pragma once
#include <memory>
#include <vector>

#include "platform/memory_device.h"
#include "support/tsip_bytes.h"

namespace vdoc::test {

// Computes the layout, fills blank_line, allocates the queues and sets the
// byte order, as start-up does (options must be set before).
void prepare_program();

// Attaches a memory device with the bytes and opens the port. Returns the
// device, which records what the program sends.
MemoryDevice* attach_bytes(const Bytes& input, bool ends = true);

// Takes n received bytes from the ring as they come (fewer when the input
// ends first).
Bytes take_received(size_t n);

// Runs main_loop on the bytes until they are used up (batch semantics),
// then closes the port. Returns what the program sent.
Bytes run_main_loop(const Bytes& input);

}  // namespace vdoc::test
