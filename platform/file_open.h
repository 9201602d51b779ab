// Opening the program's own files (the log, the /w capture, the /x ADEV
// file) so that a FIFO, a directory or a planted symbolic link can neither
// hang the program nor send its data somewhere else. Each open fills reason
// with one short text ("not a regular file (a FIFO)", strerror's text) and
// returns null when it refuses or fails. Only regular files are appended to
// or read, never waiting for a FIFO's other end; in a folder that other
// users may write to (group- or world-writable, or sticky) a symbolic link
// as the last name is never followed for writing.
#pragma once
#include <cstdio>
#include <string>

namespace vdoc {

// The log: appended to and read back, created 0644 at most (less as the
// umask says), locked so that a second program cannot write into it. A
// file with other hard links is refused. locked tells that another program
// holds the lock.
std::FILE* open_log(const char* path, std::string& reason, bool& locked);

// False when path no longer names the file f has open (moved, deleted or
// replaced); true also when that cannot be told.
bool same_open_file(std::FILE* f, const char* path);

// Cuts the file of f back to its last line feed, so that a line a full disk
// cut short goes: reads the size and the end of the file itself, knowing
// nothing of what was written. Returns the bytes cut (0 when the file ends
// with a whole line), -1 when the file cannot be read or cut.
long cut_partial_line(std::FILE* f);

// Writes n bytes to f's file, past the stream's buffer (which must be
// empty). Returns how many went in; error tells why it stopped short.
long write_whole(std::FILE* f, const char* data, long n, int& error);

// Writes the capture path from its start: a regular file is emptied, a FIFO
// or a device is written as it is. In a folder that other users may write
// to, a symbolic link as the last name, or a file with other hard links, is
// refused, so nothing is emptied through it.
std::FILE* open_capture(const char* path, std::string& reason);

// Creates path as a new file (0644 at most), never through a symbolic link
// and never over an existing file; -1 with reason (EEXIST's text when the
// name is taken).
int create_new_file(const char* path, std::string& reason);

// Creates stem + ext as create_new_file does, or stem-2 + ext, stem-3 + ext
// ... while the name is taken, and opens it for writing; null with the name
// tried and the reason in reason.
std::FILE* create_numbered_file(const std::string& stem, const char* ext, std::string& name, std::string& reason);

// Reads the regular file path; anything else is refused without waiting.
std::FILE* open_read_regular(const char* path, std::string& reason);

// True when a and b name one file: the same device and inode when both
// exist, otherwise the same path once links and "." and ".." are resolved
// (a file not created yet, or a dangling link to it).
bool same_file(const std::string& a, const std::string& b);

}  // namespace vdoc
