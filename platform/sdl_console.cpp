#include "platform/sdl_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/palette.h"
#include "display/video.h"
#include "platform/cp437_text.h"
#include "platform/events.h"
#include "platform/pc_keys.h"
#include "platform/screenshot.h"
#include "platform/sdl_library.h"

namespace vdoc {

namespace {

struct KeyCode {
  SDL_Keycode key;
  int code;
};

namespace k = pc_key;

constexpr KeyCode plain_keys[] = {
    {SDLK_ESCAPE, k::ESCAPE},   {SDLK_RETURN, k::ENTER},   {SDLK_KP_ENTER, k::ENTER}, {SDLK_BACKSPACE, k::BACKSPACE},
    {SDLK_TAB, k::TAB},         {SDLK_HOME, k::HOME},      {SDLK_UP, k::UP},          {SDLK_PAGEUP, k::PG_UP},
    {SDLK_LEFT, k::LEFT},       {SDLK_RIGHT, k::RIGHT},    {SDLK_END, k::END},        {SDLK_DOWN, k::DOWN},
    {SDLK_PAGEDOWN, k::PG_DN},  {SDLK_INSERT, k::INSERT},  {SDLK_DELETE, k::DELETE},  {SDLK_F1, k::F1},
    {SDLK_F2, k::F1 + 1},       {SDLK_F3, k::F1 + 2},      {SDLK_F4, k::F1 + 3},      {SDLK_F5, k::F1 + 4},
    {SDLK_F6, k::F1 + 5},       {SDLK_F7, k::F1 + 6},      {SDLK_F8, k::F1 + 7},      {SDLK_F9, k::F1 + 8},
    {SDLK_F10, k::F1 + 9},      {SDLK_F11, k::F11},
};

// The keypad's cursor keys with Num Lock off; with it on they type digits,
// which come as text.
constexpr KeyCode keypad_keys[] = {
    {SDLK_KP_7, k::HOME},   {SDLK_KP_8, k::UP},      {SDLK_KP_9, k::PG_UP},  {SDLK_KP_4, k::LEFT},
    {SDLK_KP_5, k::CENTER}, {SDLK_KP_6, k::RIGHT},   {SDLK_KP_1, k::END},    {SDLK_KP_2, k::DOWN},
    {SDLK_KP_3, k::PG_DN},  {SDLK_KP_0, k::INSERT},  {SDLK_KP_PERIOD, k::DELETE},
};

constexpr KeyCode ctrl_keys[] = {
    {SDLK_LEFT, k::CTRL_LEFT}, {SDLK_RIGHT, k::CTRL_RIGHT},   {SDLK_END, k::CTRL_END},
    {SDLK_PAGEDOWN, k::CTRL_PG_DN}, {SDLK_HOME, k::CTRL_HOME}, {SDLK_PAGEUP, k::CTRL_PG_UP},
};

template <size_t N>
int lookup(const KeyCode (&table)[N], SDL_Keycode key) {
  for (const KeyCode& k : table)
    if (k.key == key) return k.code;
  return 0;
}

bool is_keypad_digit(SDL_Keycode key) { return lookup(keypad_keys, key) != 0; }

// Window size for a picture of w x h: as large as the picture, scaled down
// to fit the usable part of the display.
void fit_window(const SdlLibrary& sdl, int w, int h, int& ww, int& wh) {
  ww = w;
  wh = h;
  SDL_Rect usable;
  if (sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  const double scale = std::min({1.0, double(usable.w) / w, double(usable.h) / h});
  ww = std::max(1, int(w * scale));
  wh = std::max(1, int(h * scale));
}

// Xlib's own handler of a broken connection ends the process at once, and
// the window's teardown in the exit handlers then waits for ever on the dead
// connection. This one returns, so that Xlib goes on to on_display_lost.
int keep_running_on_io_error(Display*) { return 0; }

// Xlib calls this once the connection to the X server is broken (the
// display closed, the server killed). The Display is dead from then on and
// its calls return at once; the run ends in order as when the window is
// closed.
void on_display_lost(Display*, void* console) {
  static_cast<std::atomic<bool>*>(console)->store(true);
  event_report(EVENT_NOTE, EVENT_ERROR, "the X display has gone away: ending the run");
  request_break();
}

// Where a picture of w x h goes in an output of ow x oh, centred: as a
// whole multiple of its size with sharp pixels when it has room, else scaled
// down to fit, smoothly (smooth set), so that every row of pixels still
// counts and the text stays legible; nearest-pixel scaling would drop rows
// and turn a 4 into a 1.
SDL_Rect picture_place(int ow, int oh, int w, int h, bool& smooth) {
  const double scale = std::min(double(ow) / w, double(oh) / h);
  smooth = scale < 1.0;
  const double used = smooth ? scale : std::floor(scale);
  const int pw = std::max(1, int(w * used)), ph = std::max(1, int(h * used));
  return SDL_Rect{(ow - pw) / 2, (oh - ph) / 2, pw, ph};
}

constexpr uint32_t argb(uint8_t index) {
  const Rgb c = palette_rgb(index);
  return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

}  // namespace

SdlConsole::SdlConsole() {
  if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
}

SdlConsole::~SdlConsole() {
  if (&console() == this) set_console(nullptr);
  leave();
  if (pipe_[0] >= 0) ::close(pipe_[0]);
  if (pipe_[1] >= 0) ::close(pipe_[1]);
}

bool SdlConsole::open(std::string& error) {
  if (window_) return true;
  if (screen.width <= 0 || screen.height <= 0 || pipe_[0] < 0) {
    error = "no screen to show";
    return false;
  }
  // Without SDL or Xlib installed there is no window, as without a display.
  if (!sdl_) sdl_ = sdl_library(error);
  if (!sdl_) return false;
  // Ctrl-C and SIGTERM stay with the program's own handlers.
  sdl_->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl_->SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  sdl_->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's surface straight on the display (shared memory on X11),
  // not through a 3D renderer that may be all software.
  sdl_->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl_->SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = sdl_->SDL_GetError();
    sdl_->SDL_Quit();
    return false;
  }
  sdl_started_ = true;
  int ww, wh;
  fit_window(*sdl_, screen.width, screen.height, ww, wh);
  window_ = sdl_->SDL_CreateWindow("vdoc", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // Below half the size even a smooth scale would skip rows of pixels.
  if (window_) sdl_->SDL_SetWindowMinimumSize(window_, (screen.width + 1) / 2, (screen.height + 1) / 2);
  // The picture in true colour, copied to the window's own surface: a
  // change reaches the display as the rectangles it touched, without a 3D
  // pipeline (which is all software on a virtual display).
  if (window_) picture_ = sdl_->SDL_CreateRGBSurfaceWithFormat(0, screen.width, screen.height, 32, SDL_PIXELFORMAT_RGB888);
  if (picture_) sdl_->SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_NONE);
  wake_event_ = sdl_->SDL_RegisterEvents(1);
  if (!picture_ || wake_event_ == static_cast<uint32_t>(-1)) {
    error = sdl_->SDL_GetError();
    leave();
    return false;
  }
  sdl_->SDL_StartTextInput();
  // The headers' version: the library fills the struct as they lay it out.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl_->SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    // On X the wait polls the server's connection and the wake pipe itself:
    // no other thread touches the display, and a server that goes away
    // shows on the connection the program thread reads.
    sdl_->XSetIOErrorHandler(keep_running_on_io_error);
    sdl_->XSetIOErrorExitHandler(info.info.x11.display, on_display_lost, &display_lost_);
    x_fd_ = ConnectionNumber(info.info.x11.display);
  } else {
    waker_stop_.store(false);
    waker_ = std::thread(&SdlConsole::waker_main, this);
  }
  return true;
}

bool SdlConsole::enter() {
  if (!window_ || display_lost_.load()) return false;
  sdl_->SDL_ShowWindow(window_);
  sdl_->SDL_RaiseWindow(window_);
  pacer_.force();
  mark_all_pixels_changed();  // the texture holds nothing yet
  must_present_ = true;
  draw();
  return true;
}

void SdlConsole::leave() {
  if (waker_.joinable()) {
    waker_stop_.store(true);
    wake();
    waker_.join();
  }
  // Without its display, SDL has nothing left to give back.
  const bool live = !display_lost_.load();
  if (picture_) sdl_->SDL_FreeSurface(picture_);
  if (scaled_) sdl_->SDL_FreeSurface(scaled_);
  if (live && window_) sdl_->SDL_DestroyWindow(window_);
  if (live && sdl_started_) sdl_->SDL_Quit();
  sdl_started_ = false;
  x_fd_ = -1;
  picture_ = nullptr;
  scaled_ = nullptr;
  window_ = nullptr;
}

void SdlConsole::waker_main() {
  while (!waker_stop_.load()) {
    pollfd p{pipe_[0], POLLIN, 0};
    poll(&p, 1, -1);
    char drain[64];
    while (::read(pipe_[0], drain, sizeof drain) > 0) {
    }
    if (waker_stop_.load()) break;
    if (wake_pending_.exchange(true)) continue;  // one wake event in the queue is enough
    SDL_Event e{};
    e.type = wake_event_;
    sdl_->SDL_PushEvent(&e);
  }
}

void SdlConsole::wake() {
  const char c = 1;
  [[maybe_unused]] ssize_t r = ::write(pipe_[1], &c, 1);
}

void SdlConsole::handle(const SDL_Event& e) {
  if (e.type == wake_event_) {
    wake_pending_.store(false);
    woken_ = true;
  } else if (e.type == SDL_QUIT) {
    request_break();
  } else if (e.type == SDL_WINDOWEVENT) {
    if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_break();
    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      pacer_.force();
      must_present_ = true;
    }
  } else if (e.type == SDL_KEYDOWN) {
    handle_key(e);
  } else if (e.type == SDL_TEXTINPUT) {
    handle_text(e.text.text);
  }
}

void SdlConsole::handle_key(const SDL_Event& e) {
  const SDL_Keycode key = e.key.keysym.sym;
  const uint16_t mod = e.key.keysym.mod;
  if (key == SDLK_F12) {
    save_picture();
    return;
  }
  int code = 0;
  if (mod & KMOD_CTRL) {
    if (key == SDLK_c || key == SDLK_PAUSE) {  // Ctrl-C, Ctrl-Break
      request_break();
      return;
    }
    code = lookup(ctrl_keys, key);
    // Control characters, which come as no text.
    if (code == 0 && key >= SDLK_a && key <= SDLK_z) code = key - SDLK_a + 1;
  }
  if (code == 0 && is_keypad_digit(key)) {
    if (mod & KMOD_NUM) return;  // the digit comes as text
    code = lookup(keypad_keys, key);
  }
  if (code == 0) code = lookup(plain_keys, key);
  if (code != 0) keys_.push_back(code);
}

void SdlConsole::handle_text(const char* text) {
  const char* end = text + std::strlen(text);
  for (const char* p = text; p < end;) {
    uint32_t u;
    const int n = decode_utf8(p, end, u);
    if (n <= 0) break;
    p += n;
    const int b = cp437_from_unicode(u);
    if (b > 0) keys_.push_back(b);
  }
}

void SdlConsole::save_picture() {
  std::string error;
  const std::string name = save_screenshot(error);
  const std::string what = name.empty() ? "could not save the picture: " + error : "picture saved as " + name;
  event_line("%s", what.c_str());
  sdl_->SDL_SetWindowTitle(window_, ("vdoc - " + what).c_str());
}

int SdlConsole::pump() {
  if (display_lost_.load()) return 0;
  int handled = 0;
  SDL_Event e;
  for (; sdl_->SDL_PollEvent(&e); ++handled) handle(e);
  last_pump_ms_ = sdl_->SDL_GetTicks();
  return handled;
}

void SdlConsole::present() {
  if (pacer_.due_in(screen.changes) >= 0) draw();
}

void SdlConsole::draw() {
  if (!picture_ || display_lost_.load()) return;
  static constexpr std::array<uint32_t, 256> colours = [] {
    std::array<uint32_t, 256> c{};
    for (int i = 0; i < 256; ++i) c[i] = argb(static_cast<uint8_t>(i));
    return c;
  }();
  // Only the bands of pixels that changed are converted; nothing changed
  // and nothing to repair: nothing to present.
  changed_.clear();
  take_pixel_changes([&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
      const uint8_t* src = &screen.pixels[static_cast<size_t>(y) * screen.width + x0];
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(picture_->pixels) + static_cast<size_t>(y) * picture_->pitch) + x0;
      for (int x = 0; x < w; ++x) row[x] = colours[src[x]];
    }
    changed_.push_back(SDL_Rect{x0, y0, w, h});
  });
  pacer_.shown(screen.changes);
  if (changed_.empty() && !must_present_) return;
  SDL_Surface* shown = sdl_->SDL_GetWindowSurface(window_);  // a new one after a resize
  if (!shown) return;
  if (!must_present_ && shown->w == screen.width && shown->h == screen.height) {
    for (SDL_Rect r : changed_) {
      SDL_Rect to = r;
      sdl_->SDL_UpperBlit(picture_, &r, shown, &to);
    }
    sdl_->SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
    return;
  }
  // The whole picture, centred on black: in whole steps with sharp pixels
  // when there is room, else scaled down smoothly.
  must_present_ = false;
  bool smooth = false;
  SDL_Rect to = picture_place(shown->w, shown->h, screen.width, screen.height, smooth);
  sdl_->SDL_FillRect(shown, nullptr, sdl_->SDL_MapRGB(shown->format, 0, 0, 0));
  if (!smooth) {
    sdl_->SDL_UpperBlitScaled(picture_, nullptr, shown, &to);  // a whole multiple: nearest pixel is exact
  } else {
    // The linear stretch works within one pixel format: into a surface of
    // the picture's, then copied across.
    if (scaled_ && (scaled_->w != to.w || scaled_->h != to.h)) {
      sdl_->SDL_FreeSurface(scaled_);
      scaled_ = nullptr;
    }
    if (!scaled_) scaled_ = sdl_->SDL_CreateRGBSurfaceWithFormat(0, to.w, to.h, 32, SDL_PIXELFORMAT_RGB888);
    if (scaled_) {
      sdl_->SDL_SetSurfaceBlendMode(scaled_, SDL_BLENDMODE_NONE);
      sdl_->SDL_SoftStretchLinear(picture_, nullptr, scaled_, nullptr);
      sdl_->SDL_UpperBlit(scaled_, nullptr, shown, &to);
    }
  }
  sdl_->SDL_UpdateWindowSurface(window_);
}

void SdlConsole::present_if_due() {
  if (pacer_.due_in(screen.changes) == 0) draw();
}

bool SdlConsole::key_waiting() {
  if (!window_ || display_lost_.load()) return false;
  // Called for every packet: look at the window's events every few ms only.
  if (sdl_->SDL_GetTicks() - last_pump_ms_ >= 5) pump();
  present_if_due();
  return !keys_.empty();
}

int SdlConsole::read_key() {
  while (keys_.empty()) {
    if (!window_ || display_lost_.load() || break_requested()) return k::ESCAPE;
    wait(-1);
  }
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

bool SdlConsole::wait_for_wake(int timeout_ms) {
  pollfd p[2] = {{pipe_[0], POLLIN, 0}, {x_fd_, POLLIN, 0}};
  const bool with_display = x_fd_ >= 0 && window_ && !display_lost_.load();
  poll(p, with_display ? 2 : 1, timeout_ms);
  char drain[64];
  while (::read(pipe_[0], drain, sizeof drain) > 0) {
  }
  return p[0].revents != 0;
}

void SdlConsole::wait(int timeout_ms) {
  if (!window_ || display_lost_.load()) {  // closed or gone: wait as off-screen
    wait_for_wake(timeout_ms);
    return;
  }
  const uint32_t start = sdl_->SDL_GetTicks();
  for (;;) {
    pump();
    present_if_due();
    // A wake seen by an earlier pump still ends this wait.
    if (woken_) {
      woken_ = false;
      return;
    }
    if (!keys_.empty() || break_requested()) return;
    int ms = pacer_.due_in(screen.changes);
    if (timeout_ms >= 0) {
      const int left = timeout_ms - static_cast<int>(sdl_->SDL_GetTicks() - start);
      if (left <= 0) return;
      ms = ms < 0 ? left : std::min(ms, left);
    }
    if (x_fd_ >= 0) {
      // Drawing may have read events off the connection; once none is left,
      // what comes next makes the connection readable.
      if (pump() == 0 && wait_for_wake(ms)) woken_ = true;
      continue;
    }
    SDL_Event e;
    if (sdl_->SDL_WaitEventTimeout(&e, ms)) handle(e);
  }
}

}  // namespace vdoc
