// SDL2 and Xlib, loaded when a window is about to be opened rather than by
// the dynamic linker at every start: SDL brings some thirty libraries
// (sound, Wayland, DRM, the X extensions, D-Bus) that a batch, terminal or
// service run would map and relocate for nothing. The functions the window
// uses are looked up by name into one table; the headers still give their
// types, constants and macros.
#pragma once
#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace vdoc {

// Every function the window calls, by its name in the library. The blits
// are SDL_UpperBlit and SDL_UpperBlitScaled: SDL_BlitSurface and
// SDL_BlitScaled are macros for them.
#define VDOC_SDL_FUNCTIONS(F)                                                                       \
  F(SDL_CreateRGBSurfaceWithFormat) F(SDL_CreateWindow) F(SDL_DestroyWindow) F(SDL_FillRect)        \
  F(SDL_FreeSurface) F(SDL_GetDisplayUsableBounds) F(SDL_GetError) F(SDL_GetTicks)                  \
  F(SDL_GetWindowSurface) F(SDL_GetWindowWMInfo) F(SDL_Init) F(SDL_MapRGB) F(SDL_PollEvent)         \
  F(SDL_PushEvent) F(SDL_Quit) F(SDL_RaiseWindow) F(SDL_RegisterEvents) F(SDL_SetHint)              \
  F(SDL_SetSurfaceBlendMode) F(SDL_SetWindowMinimumSize) F(SDL_SetWindowTitle) F(SDL_ShowWindow)    \
  F(SDL_SoftStretchLinear) F(SDL_StartTextInput) F(SDL_UpdateWindowSurface)                         \
  F(SDL_UpdateWindowSurfaceRects) F(SDL_UpperBlit) F(SDL_UpperBlitScaled) F(SDL_WaitEventTimeout)

#define VDOC_X11_FUNCTIONS(F) F(XSetIOErrorHandler) F(XSetIOErrorExitHandler)

struct SdlLibrary {
#define VDOC_SDL_POINTER(name) decltype(&::name) name;
  VDOC_SDL_FUNCTIONS(VDOC_SDL_POINTER)
  VDOC_X11_FUNCTIONS(VDOC_SDL_POINTER)
#undef VDOC_SDL_POINTER
};

// The table, the libraries loaded on the first call and kept for the rest of
// the run; null, with the loader's reason, when a library or one of its
// functions cannot be loaded (then again on every call).
const SdlLibrary* sdl_library(std::string& error);

}  // namespace vdoc
