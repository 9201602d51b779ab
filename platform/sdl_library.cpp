#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace vdoc {

namespace {

struct Loaded {
  SdlLibrary table{};
  bool ok = false;
  std::string error;
};

// Opens the library by its SONAME, as the dynamic linker would find it, and
// fills the table's entries of it; false with dlerror's text otherwise.
// SDL opens the X library itself by the same name: both get one copy, so
// the handlers set here are those SDL's connection runs.
bool open_library(const char* soname, void*& handle, std::string& error) {
  handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = dlerror();
  return handle != nullptr;
}

template <typename Pointer>
bool find(void* handle, const char* name, Pointer& to, std::string& error) {
  dlerror();
  void* found = dlsym(handle, name);
  if (const char* failed = dlerror()) {
    error = failed;
    return false;
  }
  to = reinterpret_cast<Pointer>(found);
  return to != nullptr;
}

Loaded load() {
  Loaded l;
  void* sdl = nullptr;
  void* x11 = nullptr;
  if (!open_library("libSDL2-2.0.so.0", sdl, l.error)) return l;
  if (!open_library("libX11.so.6", x11, l.error)) {
    dlclose(sdl);
    return l;
  }
  bool ok = true;
#define VDOC_SDL_FIND(name) ok = ok && find(sdl, #name, l.table.name, l.error);
  VDOC_SDL_FUNCTIONS(VDOC_SDL_FIND)
#undef VDOC_SDL_FIND
#define VDOC_X11_FIND(name) ok = ok && find(x11, #name, l.table.name, l.error);
  VDOC_X11_FUNCTIONS(VDOC_X11_FIND)
#undef VDOC_X11_FIND
  if (!ok) {
    if (l.error.empty()) l.error = "a function of the window libraries is missing";
    dlclose(x11);
    dlclose(sdl);
  }
  l.ok = ok;
  return l;
}

}  // namespace

const SdlLibrary* sdl_library(std::string& error) {
  // Kept loaded to the end: the window's teardown runs in the exit handlers.
  static const Loaded loaded = load();
  if (!loaded.ok) error = loaded.error;
  return loaded.ok ? &loaded.table : nullptr;
}

}  // namespace vdoc
