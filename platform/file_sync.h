// Getting what a stream holds onto the disk, so that it survives a power cut.
#pragma once
#include <cstdio>

namespace vdoc {

// Flushes the stream and asks the system to store its data on the device.
// False when data may have been lost (a write or the device failed); a file
// that cannot be synchronised (a pipe, a terminal, /dev/null) is not a fault.
bool file_sync(std::FILE* f);

// Cuts the stream's file back to size bytes; the stream's buffer must be
// empty. False when the file cannot be cut (a device such as /dev/full).
bool file_cut(std::FILE* f, long size);

}  // namespace vdoc
