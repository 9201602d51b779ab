#include "state/status_snapshot.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace vdoc {

namespace {

// Readers hold the lock only while they take a reference to the pointer, so
// the program thread's swap never waits for a reader's work. (A lock, not
// std::atomic<std::shared_ptr>: libstdc++ 12 releases that one's inner lock
// with relaxed order after a load, which ThreadSanitizer reports as a race.)
std::mutex newest_guard;
std::shared_ptr<const StatusSnapshot> newest;
std::atomic<bool> wanted{false};
std::atomic<int64_t> last_packet{0};
std::atomic<int64_t> start_ns{0}, start_unix{0};
StatusLabels labels;

}  // namespace

void publish_status(std::shared_ptr<const StatusSnapshot> s) {
  std::lock_guard<std::mutex> lock(newest_guard);
  newest.swap(s);  // s, now the old one, is freed after the lock is let go
}

std::shared_ptr<const StatusSnapshot> latest_status() {
  std::lock_guard<std::mutex> lock(newest_guard);
  return newest;
}

void want_status_snapshots() { wanted.store(true); }
bool status_snapshots_wanted() { return wanted.load(std::memory_order_relaxed); }

void note_packet_time(int64_t ns) { last_packet.store(ns, std::memory_order_relaxed); }
int64_t status_last_packet_ns() { return last_packet.load(std::memory_order_relaxed); }

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void note_status_start(int64_t monotonic, int64_t unix_s) {
  start_ns.store(monotonic);
  start_unix.store(unix_s);
}
int64_t status_start_ns() { return start_ns.load(); }
int64_t status_start_unix() { return start_unix.load(); }

void set_status_labels(const StatusLabels& l) { labels = l; }
const StatusLabels& status_labels() { return labels; }

void reset_status_snapshot() {
  publish_status(nullptr);
  wanted.store(false);
  last_packet.store(0);
  start_ns.store(0);
  start_unix.store(0);
  labels = StatusLabels{};
}

}  // namespace vdoc
