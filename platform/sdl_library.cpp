#include "platform/sdl_library.h"

#include "platform/shared_library.h"

namespace vdoc {

namespace {

struct Loaded {
  SdlLibrary table{};
  bool ok = false;
  std::string error;
};

// SDL opens the X library itself by the same soname: both get one copy, so
// the handlers set here are those SDL's connection runs.
Loaded load() {
  Loaded l;
  void* sdl = open_library("libSDL2-2.0.so.0", l.error);
  if (!sdl) return l;
  void* x11 = open_library("libX11.so.6", l.error);
  if (!x11) {
    close_library(sdl);
    return l;
  }
  bool ok = true;
#define VDOC_SDL_FIND(name) ok = ok && find_function(sdl, #name, l.table.name, l.error);
  VDOC_SDL_FUNCTIONS(VDOC_SDL_FIND)
#undef VDOC_SDL_FIND
#define VDOC_X11_FIND(name) ok = ok && find_function(x11, #name, l.table.name, l.error);
  VDOC_X11_FUNCTIONS(VDOC_X11_FIND)
#undef VDOC_X11_FIND
  if (!ok) {
    close_library(x11);
    close_library(sdl);
  }
  l.ok = ok;
  return l;
}

}  // namespace

const SdlLibrary* sdl_library(std::string& error) {
  // Kept loaded, and the table never destroyed: the window's teardown runs
  // in the exit handlers, after statics made later than the window are gone.
  static const Loaded& loaded = *new Loaded(load());
  if (!loaded.ok) error = loaded.error;
  return loaded.ok ? &loaded.table : nullptr;
}

}  // namespace vdoc
