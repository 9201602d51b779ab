// When a presenter shows the screen model: as soon as it has changed, but at
// most about 30 times a second, so a burst of drawing is shown once.
#pragma once
#include <chrono>
#include <cstdint>

namespace vdoc {

class PresentPacer {
 public:
  static constexpr std::chrono::milliseconds interval{33};

  // Milliseconds until the model (at change count `changes`) should be shown:
  // 0 now, -1 when nothing is new.
  int due_in(uint32_t changes) const {
    if (!forced_ && changes == shown_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_ + interval - clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  void shown(uint32_t changes) {
    shown_ = changes;
    forced_ = false;
    last_ = clock::now();
  }
  // The next present happens even without a change (window exposed, terminal
  // resized).
  void force() { forced_ = true; }

 private:
  using clock = std::chrono::steady_clock;
  uint32_t shown_ = 0;
  bool forced_ = true;
  clock::time_point last_{};
};

}  // namespace vdoc
