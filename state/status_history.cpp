#include "state/status_history.h"

#include <mutex>

namespace vdoc {

StatusHistory status_history;

namespace {

// Held only to copy the pointer, as for the status snapshot.
std::mutex newest_guard;
std::shared_ptr<const HistorySnapshot> newest;

}  // namespace

void publish_history(std::shared_ptr<const HistorySnapshot> h) {
  std::lock_guard<std::mutex> lock(newest_guard);
  newest.swap(h);
}

std::shared_ptr<const HistorySnapshot> latest_history() {
  std::lock_guard<std::mutex> lock(newest_guard);
  return newest;
}

void reset_status_history() {
  publish_history(nullptr);
  status_history = StatusHistory{};
}

}  // namespace vdoc
