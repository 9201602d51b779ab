// The /w capture: every received byte written unchanged to a file, in the
// order received, so that the file can be replayed with /y. Written by the
// serial reader thread only.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "state/counters.h"

namespace vdoc {

// Creates (or empties) the file named by /w; nothing to do without /w.
// Fills error with one line and returns false when it cannot be written.
bool capture_open(std::string& error);
// Appends received bytes and flushes them, so the file is complete up to
// the last byte received even if the program is killed.
void capture_write(const uint8_t* data, size_t n);
void capture_close();

}  // namespace vdoc
