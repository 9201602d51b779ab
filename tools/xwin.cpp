// A small X11 helper for the window tests: finds a window by its title,
// reads back its pixels, types keys into it and closes it as a window
// manager would.
//
//   xwin find TITLE TIMEOUT_MS     prints the id of the viewable window
//   xwin grab ID FILE.ppm          writes the window's pixels (binary PPM)
//   xwin key ID KEYSYM...          presses and releases each key in turn;
//                                  "Control_L+c" holds the first key for the second
//   xwin resize ID WIDTH HEIGHT    moves the window to the top left and resizes it
//   xwin close ID                  asks the window to close (WM_DELETE_WINDOW)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Carries out one window command per call: main opens the display, picks the command and returns
// its result as the exit status. The id that find prints is the one the other commands take as
// their second argument. The search walks the window tree depth first from the root, testing a
// window before its children, and stops at the first exact title match.
Window find_window(Display* d, Window w, const char* title) {
  XWindowAttributes a;
  char* name = nullptr;
  // A window counts as viewable once it and its ancestors are mapped, so a title set before the
  // window appears does not end the search early. The name belongs to the caller and is freed
  // before the result is used.
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && XFetchName(d, w, &name) && name) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// The search runs at least once, even with a timeout of 0, and is repeated about every 50 ms until
// the time is up.
int find(Display* d, const char* title, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    if (Window w = find_window(d, DefaultRootWindow(d), title)) {
      std::printf("%lu\n", w);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  std::fprintf(stderr, "xwin: no window titled %s\n", title);
  return 1;
}

// Gives the position of the lowest set bit: 0xFF0000 gives 16 and 0x00FF00 gives 8. The test for a
// zero mask keeps the loop from running for ever.
int shift_of(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

int grab(Display* d, Window w, const char* path) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return 1;
  // The X server refuses this request unless the window is viewable and its area lies within the
  // screen; resize helps by moving the window to the top left.
  XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return 1;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 1;
  std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
  const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      // With the usual masks, pixel 0xFF8040 becomes the bytes FF 80 40. The shift alone gives the
      // 0 to 255 promised in the header when a mask is eight bits wide.
      const unsigned char rgb[3] = {static_cast<unsigned char>((p & image->red_mask) >> rs),
                                    static_cast<unsigned char>((p & image->green_mask) >> gs),
                                    static_cast<unsigned char>((p & image->blue_mask) >> bs)};
      std::fwrite(rgb, 1, 3, f);
    }
  XDestroyImage(image);
  // Buffered pixels may not reach the disk until the file is closed, so the result of fclose
  // decides the status.
  return std::fclose(f) == 0 ? 0 : 1;
}

void send_key(Display* d, Window w, KeySym sym, bool press, unsigned state) {
  XKeyEvent e{};
  e.type = press ? KeyPress : KeyRelease;
  e.display = d;
  e.window = w;
  e.root = DefaultRootWindow(d);
  e.subwindow = None;
  e.time = CurrentTime;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(d, sym);
  e.state = state;
  // The event goes straight to the window and does not change the server's own idea of which keys
  // are down, so the program has to learn about Control from the state field.
  XSendEvent(d, w, True, press ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int keys(Display* d, Window w, int argc, char** argv) {
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  // Waits until the server has dealt with the focus request; the pause after it gives the program
  // time to react before the first key.
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 0; i < argc; ++i) {
    std::string key_name = argv[i];
    // The search starts at index 1, so a leading '+' is not taken as the separator. In
    // "Control_L+c" it is found at 9, which gives Control_L and c.
    const size_t plus = key_name.find('+', 1);
    KeySym held = NoSymbol;
    if (plus != std::string::npos) {
      held = XStringToKeysym(key_name.substr(0, plus).c_str());
      key_name = key_name.substr(plus + 1);
    }
    const KeySym sym = XStringToKeysym(key_name.c_str());
    // Names are looked up one argument at a time, so keys before an unknown one have already been
    // sent.
    if (sym == NoSymbol || (plus != std::string::npos && held == NoSymbol)) {
      std::fprintf(stderr, "xwin: unknown key %s\n", argv[i]);
      return 1;
    }
    const unsigned state = held == NoSymbol ? 0 : ControlMask;
    // X reports the modifiers as they were just before an event, so the press of the held key
    // carries 0 and its release still carries ControlMask.
    if (held != NoSymbol) send_key(d, w, held, true, 0);
    send_key(d, w, sym, true, state);
    send_key(d, w, sym, false, state);
    if (held != NoSymbol) send_key(d, w, held, false, state);
  }
  return 0;
}

int close_window(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window. That program
  // decides whether to close, so the 0 returned here means the request was sent, not that the
  // window is gone.
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xwin find TITLE MS | grab ID FILE | key ID KEYSYM... | resize ID W H | close ID\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xwin: cannot open the display\n");
    return 1;
  }
  const std::string command = argv[1];
  // Stays 2 for an unknown command or a wrong number of arguments.
  int status = 2;
  if (command == "find" && argc == 4) {
    status = find(d, argv[2], std::atoi(argv[3]));
  } else if (command != "find") {
    // Base 0 takes the decimal id that find prints as well as one written with 0x.
    const Window w = std::strtoul(argv[2], nullptr, 0);
    if (command == "grab" && argc == 4) status = grab(d, w, argv[3]);
    if (command == "key") status = keys(d, w, argc - 3, argv + 3);
    if (command == "close") status = close_window(d, w);
    if (command == "resize" && argc == 5) {
      const unsigned width = static_cast<unsigned>(std::atoi(argv[3]));
      const unsigned height = static_cast<unsigned>(std::atoi(argv[4]));
      XMoveResizeWindow(d, w, 0, 0, width, height);
      // Waits for the server to process the request before the connection is closed.
      XSync(d, False);
      status = 0;
    }
  }
  XCloseDisplay(d);
  return status;
}
