// The screen model's pixel surface in an SDL2 window, and the keys typed in
// it. The window can be resized; the picture keeps its shape, grows in whole
// steps with sharp pixels and shrinks smoothly, down to half its size, so
// that no row of pixels is lost. Closing the window, Ctrl-C in it or the loss
// of the X server asks the program to stop; F12 saves the picture as a PNG
// file in the current folder.
#pragma once
#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/present_pacer.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace vdoc {

struct SdlLibrary;

class SdlConsole : public Console {
 public:
  SdlConsole();
  ~SdlConsole() override;
  // Opens the display and a hidden window of the screen model's size.
  // False, with the reason, when no display can be opened.
  bool open(std::string& error);
  bool enter() override;
  void leave() override;
  bool key_waiting() override;
  int read_key() override;
  void wait(int timeout_ms) override;
  void wake() override;
  void present() override;

 private:
  void handle(const SDL_Event& event);
  void handle_key(const SDL_Event& event);
  void handle_text(const char* text);
  int pump();  // handles the events that have come; returns how many
  void present_if_due();
  void draw();  // shows the pixel surface as it is now
  void save_picture();
  void waker_main();
  // Waits for wake() and, on X, for the server's connection; true when
  // woken.
  bool wait_for_wake(int timeout_ms);

  const SdlLibrary* sdl_ = nullptr;  // the functions of SDL and Xlib, once loaded
  bool sdl_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;  // the pixel surface in true colour
  SDL_Surface* scaled_ = nullptr;   // the picture scaled down to a smaller window
  uint32_t wake_event_ = 0;        // SDL event type of wake()
  bool woken_ = false;             // a wake event arrived; the next wait ends at once
  std::deque<int> keys_;
  PresentPacer pacer_;
  bool must_present_ = true;       // the window needs the picture again (shown, exposed, resized)
  std::vector<SDL_Rect> changed_;  // the picture's rectangles changed since the last present
  uint32_t last_pump_ms_ = 0;
  // wake() writes to the pipe (async-signal-safe). On X the wait polls it
  // beside the server's connection x_fd_; elsewhere the waker thread turns
  // it into an SDL event, which ends SDL's wait at once.
  int pipe_[2] = {-1, -1};
  int x_fd_ = -1;
  std::thread waker_;
  std::atomic<bool> waker_stop_{false};
  std::atomic<bool> wake_pending_{false};
  std::atomic<bool> display_lost_{false};  // the X server's connection broke
};

}  // namespace vdoc
