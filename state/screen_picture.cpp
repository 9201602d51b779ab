/*
 * Passes pictures between threads through one shared pointer and two counters. A reader that finds
 * no fresh enough picture draws a ticket from asked, calls the waker and sleeps until made reaches
 * that ticket. Publishing sets made to asked and wakes the readers.
 */
#include "state/screen_picture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "state/status_snapshot.h"

namespace vdoc {

namespace {

std::mutex guard;  // held only to swap or copy the pointer and the counters
std::condition_variable served;
std::shared_ptr<const ScreenPicture> picture;
int64_t picture_ns = 0;     // when picture was made
uint64_t made = 0;          // requests answered
std::atomic<uint64_t> asked{0};
std::atomic<void (*)()> waker{nullptr};

}  // namespace

std::shared_ptr<const ScreenPicture> request_screen_picture(int max_age_ms, int timeout_ms) {
  std::unique_lock<std::mutex> lock(guard);
  if (picture && monotonic_ns() - picture_ns <= int64_t{max_age_ms} * 1000000) return picture;
  const uint64_t ticket = asked.fetch_add(1) + 1;
  // Runs with guard held, so the waker must not take it, as publishing from there would.
  if (void (*wake)() = waker.load()) wake();
  if (!served.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return made >= ticket; })) return nullptr;
  return picture;
}

bool screen_picture_wanted() {
  return asked.load(std::memory_order_relaxed) != made;  // made changes only on this thread
}

void publish_screen_picture(std::shared_ptr<const ScreenPicture> p) {
  {
    std::lock_guard<std::mutex> lock(guard);
    picture = std::move(p);
    picture_ns = monotonic_ns();
    // One picture answers the tickets drawn so far: with made at 2 and asked at 5, it serves 3 to
    // 5.
    made = asked.load();
  }
  served.notify_all();
}

void set_screen_picture_waker(void (*wake)()) { waker.store(wake); }

void reset_screen_picture() {
  std::lock_guard<std::mutex> lock(guard);
  picture = nullptr;
  picture_ns = 0;
  made = 0;
  asked.store(0);
  waker.store(nullptr);
}

}  // namespace vdoc
