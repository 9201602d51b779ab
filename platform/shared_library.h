// Libraries opened by their soname when a feature first needs them (the
// window, the status server), rather than by the dynamic linker at every
// start, and their functions looked up by name.
#pragma once
#include <string>

namespace vdoc {

// The library, kept open; null with the loader's reason.
void* open_library(const char* soname, std::string& error);
void close_library(void* library);
// The address of name in library; null with the loader's reason.
void* find_symbol(void* library, const char* name, std::string& error);

template <typename Function>
bool find_function(void* library, const char* name, Function& to, std::string& error) {
  void* found = find_symbol(library, name, error);
  to = reinterpret_cast<Function>(found);
  return found != nullptr;
}

}  // namespace vdoc
