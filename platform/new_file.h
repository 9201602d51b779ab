// Writing a file that must be new: a picture or a dump the program makes in
// the current folder, which never replaces what is there nor follows a link
// planted under its name.
#pragma once
#include <string>

namespace vdoc {

// Creates path (it must not exist, not even as a symbolic link) and writes
// bytes into it. False with the reason when it exists or cannot be written;
// a file left half-written is removed.
bool write_new_file(const std::string& path, const std::string& bytes, std::string& reason);

}  // namespace vdoc
