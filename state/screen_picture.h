// The program's screen as a picture for other threads: a reader asks, the
// program thread renders the screen model and hands the copy over.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace vdoc {

struct ScreenPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // palette indexes 0 to 15, row by row
};

// Any thread but the program thread: a picture at most max_age_ms old,
// asked for and waited on up to timeout_ms; null when none came in time.
std::shared_ptr<const ScreenPicture> request_screen_picture(int max_age_ms, int timeout_ms);

// Program thread: true when a reader waits for a picture.
bool screen_picture_wanted();
// Program thread: hands the picture to every reader waiting.
void publish_screen_picture(std::shared_ptr<const ScreenPicture> p);

// How a request reaches a program thread that sleeps (set at start-up).
void set_screen_picture_waker(void (*wake)());

void reset_screen_picture();

}  // namespace vdoc
