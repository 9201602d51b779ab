// The relay's switches and the staging ring between the thread that reads
// the receiver (one producer) and the relay's own thread (one consumer).
// The relay's sockets, clients and pseudo-terminal belong to its thread.
#pragma once
#include <cstdint>
#include <thread>

#include "state/fresh.h"

namespace vdoc {

// 64 KiB is about a minute of the receiver's output; the relay's thread
// never waits, so the ring is emptied at once.
constexpr uint32_t RELAY_STAGE_SIZE = 1u << 16;

struct RelayState {
  FreshAtomic<bool> on;        // the relay's thread runs and takes bytes
  FreshAtomic<bool> stopping;  // the relay's thread is asked to end
  int wake_fd = -1;            // eventfd that wakes the relay's thread
  std::thread thread;          // joined by relay_stop before a reset
  // Free-running indices into stage: written by the producer (stage_in)
  // and the consumer (stage_out) alone.
  uint8_t stage[RELAY_STAGE_SIZE] = {};
  FreshAtomic<uint32_t> stage_in;
  FreshAtomic<uint32_t> stage_out;
  FreshAtomic<uint64_t> stage_lost;  // bytes that found the ring full
};
extern RelayState relay;

}  // namespace vdoc
