#include "state/status_snapshot.h"

#include <atomic>
#include <chrono>

namespace vdoc {

namespace {

// Readers hold the pointer only while they take a reference to it, so the
// program thread's swap never waits for a reader's work.
std::atomic<std::shared_ptr<const StatusSnapshot>> newest;
std::atomic<bool> wanted{false};
std::atomic<int64_t> last_packet{0};
StatusLabels labels;

}  // namespace

void publish_status(std::shared_ptr<const StatusSnapshot> s) { newest.store(std::move(s)); }

std::shared_ptr<const StatusSnapshot> latest_status() { return newest.load(); }

void want_status_snapshots() { wanted.store(true); }
bool status_snapshots_wanted() { return wanted.load(std::memory_order_relaxed); }

void note_packet_time(int64_t ns) { last_packet.store(ns, std::memory_order_relaxed); }
int64_t status_last_packet_ns() { return last_packet.load(std::memory_order_relaxed); }

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void set_status_labels(const StatusLabels& l) { labels = l; }
const StatusLabels& status_labels() { return labels; }

void reset_status_snapshot() {
  newest.store(nullptr);
  wanted.store(false);
  last_packet.store(0);
  labels = StatusLabels{};
}

}  // namespace vdoc
