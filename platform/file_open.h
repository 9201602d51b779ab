// Opening the program's own files (the log, the /w capture, the /x ADEV
// file) so that a FIFO, a directory or a planted symbolic link can neither
// hang the program nor send its data somewhere else. Each open fills reason
// with one short text ("not a regular file (a FIFO)", strerror's text) and
// returns null when it refuses or fails.
#pragma once
#include <cstdio>
#include <string>

namespace vdoc {

// Appends to the regular file path, creating it. Never waits for a FIFO's
// other end. In a folder that other users may write to (world-writable or
// sticky) a symbolic link as the last name is refused.
std::FILE* open_append_regular(const char* path, std::string& reason);

// Writes the capture path from its start: a regular file is emptied, a FIFO
// or a device is written as it is. In a folder that other users may write
// to, a symbolic link as the last name is refused, so nothing is emptied
// through it.
std::FILE* open_capture(const char* path, std::string& reason);

// Reads the regular file path; anything else is refused without waiting.
std::FILE* open_read_regular(const char* path, std::string& reason);

// True when a and b name one file: the same device and inode when both
// exist, otherwise the same path once links and "." and ".." are resolved
// (a file not created yet, or a dangling link to it).
bool same_file(const std::string& a, const std::string& b);

}  // namespace vdoc
