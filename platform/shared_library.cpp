/*
 * Wraps the dynamic loader, copying its error text out on failure.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace vdoc {

void* open_library(const char* soname, std::string& error) {
  // Unresolved functions fail here, not at a later call.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) error = dlerror();
  return library;
}

void close_library(void* library) { dlclose(library); }

void* find_symbol(void* library, const char* name, std::string& error) {
  // Drops any stale error, so the check below sees only dlsym's.
  dlerror();
  void* found = dlsym(library, name);
  if (const char* failed = dlerror()) {
    error = failed;
    return nullptr;
  }
  if (!found) error = std::string(name) + " is null in its library";
  return found;
}

}  // namespace vdoc
